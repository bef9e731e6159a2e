// A *.msg echo area: a directory holding one stored message per file, named
// N.msg. The tosser keeps its high-water mark in 1.msg, which is no message;
// each new message takes the next number after the highest present. The
// messages are other systems', so every read is bounded, and a message is
// added without ever replacing a file another program wrote.
#ifndef ZORPY_TOOL_MESSAGE_AREA_H_
#define ZORPY_TOOL_MESSAGE_AREA_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/files.h"

namespace zorpy {

// The most text a message may have; a post is a few hundred bytes.
inline constexpr size_t kMaxMessageText = 64 * 1024;

struct AreaEntry {
  uint32_t number = 0;
  std::string name;  // as it is in the directory
};

struct AreaListing {
  std::vector<AreaEntry> messages;  // from 2 up, in order of number
  uint32_t highest = 1;             // the highest number present, 1.msg counted
};

// The area's entries: regular files named N.msg, the suffix in any case
// (tossers export only the lower-case ones, but no number is taken twice),
// N a decimal number of 1 to 9 digits without leading zeros.
int ListArea(std::string_view area, AreaListing* listing);

// The message's first bytes, at most what ParseStoredMessage needs to read
// one of kMaxMessageText (or to find it is longer). A FIFO, device or
// directory is refused as Files::Open refuses it for reading.
int ReadAreaMessage(Files& files, std::string_view path, std::string* bytes);
// The path of the entry `name` in the area directory `area`.
std::string AreaPath(std::string_view area, std::string_view name);

// Adds `bytes` as a message above *highest: written and synced under a
// hidden temporary name, then moved to the first N.msg after *highest that
// no entry has (a tosser may have taken the next), and its directory synced.
// *highest becomes N. On failure nothing is added, no temporary file stays
// where it can be removed, and *highest is as it was.
int AddAreaMessage(Files& files, std::string_view area, std::string_view bytes,
                   uint32_t* highest);

// Removes the message this run added as `number`, as a failed run takes its
// posts back.
int RemoveAreaMessage(Files& files, std::string_view area, uint32_t number);

// Removes the temporary files that a run killed in AddAreaMessage left.
int RemoveAreaTemps(Files& files, std::string_view area);

}  // namespace zorpy

#endif  // ZORPY_TOOL_MESSAGE_AREA_H_
