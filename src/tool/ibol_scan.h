// What has come into the echo area since the last run: the messages after
// the last one read (found again by what it is known by where the area has
// been renumbered), each read bounded and taken as an InterBBS post, or
// skipped with the reason.
#ifndef ZORPY_TOOL_IBOL_SCAN_H_
#define ZORPY_TOOL_IBOL_SCAN_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "host/files.h"
#include "tool/ftn_address.h"
#include "tool/ibol_post.h"

namespace zorpy {

// The last message the previous run read; number 0 when there was none.
struct AreaMark {
  uint32_t number = 0;
  std::string identity;
};

struct AreaScan {
  // Other boards' posts, in the order of their numbers.
  std::vector<IncomingPost> posts;
  // What this board's own posts among the new messages are known by: those
  // whose MSGID (or origin line) has this board's address, and those
  // written on this system (Local set) by whatever wrote them.
  std::unordered_set<std::string> own;
  // One line for each message skipped: "12.msg skipped: no Author: line".
  std::vector<std::string> skipped;
  // The last message read, for the next run; as the mark given when there
  // was nothing new.
  AreaMark last;
  uint32_t highest = 1;  // the highest number in the area, 1.msg counted
};

// Reads the area's messages after `mark`: where its number still holds the
// message of its identity, those after it; else, the area having been
// packed or renumbered, those after wherever that message is now, or every
// message when it is gone. Each message is read bounded (ReadAreaMessage);
// one that is not a message, not a post or unreadable is skipped; one that
// vanished since the listing is passed over. Returns the errno of a failed
// listing; a message that fails to read is only skipped.
int ScanArea(Files& files, std::string_view area, const AreaMark& mark,
             const FtnAddress& own_address, AreaScan* scan);

}  // namespace zorpy

#endif  // ZORPY_TOOL_IBOL_SCAN_H_
