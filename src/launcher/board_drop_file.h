// The drop files boards write for a door (DORINFOn.DEF, DOOR.SYS and
// DOOR32.SYS), told apart by name and content and checked line by line, and
// the door's twelve DORINFO1.DEF lines made from them. Pure: the bytes come
// in, the lines or a one-line reason go out; nothing is half accepted.
#ifndef ZORPY_LAUNCHER_BOARD_DROP_FILE_H_
#define ZORPY_LAUNCHER_BOARD_DROP_FILE_H_

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace zorpy {

enum class DropFormat { kDorinfo, kDoorSys, kDoor32Sys };

// No drop file is larger; a bigger one is refused unread.
inline constexpr size_t kMostDropFileBytes = 64 * 1024;
// The longest line a drop file may hold, the door's longest text.
inline constexpr size_t kLongestDropLine = 255;
// The line rate a caller on the line gets when the board wrote none (or 0,
// which would be local mode to the door).
inline constexpr int kRemoteRateWhenNone = 38400;

// "DORINFO1.DEF", "DOOR.SYS" or "DOOR32.SYS".
std::string_view FormatName(DropFormat format);

// The format a file name says, ignoring case: DOOR.SYS, DOOR32.SYS, or
// DORINFO and one letter or digit, .DEF. Nothing for any other name.
std::optional<DropFormat> FormatByName(std::string_view file_name);

// What the launcher makes of a drop file it can stand behind.
struct DropCall {
  DropFormat format = DropFormat::kDorinfo;
  // The door's DORINFO1.DEF, line by line: a DORINFO file's own first twelve
  // lines, or those made from the other formats' fields.
  std::array<std::string, 12> dorinfo;
  // DOOR32.SYS with comm type 2: the socket's handle as the board wrote it,
  // -1 included. Nothing for any other file.
  std::optional<long> socket_handle;
};

// Either the call, or why the file is refused.
struct DropReading {
  std::optional<DropCall> call;
  std::string error;  // one line, naming the line and the field
};

// Reads the drop file named `file_name` (its last path part) from its
// `bytes`: the format by its name, or by its first line for a name of no
// known format; every line it reads (up to the format's last) of at most
// 255 characters with no control bytes, and those it uses whole (ended by
// LF, with or without CR); the fields the door needs there and in form.
DropReading ReadBoardDropFile(std::string_view file_name, std::string_view bytes);

// The twelve lines as the door's DORINFO1.DEF, each ended by CR LF.
std::string DorinfoBytes(const std::array<std::string, 12>& lines);

}  // namespace zorpy

#endif  // ZORPY_LAUNCHER_BOARD_DROP_FILE_H_
