// The names of the wall's own files: the one-liner's three, which a save
// replaces together and a clear removes, the history beside them
// (wall/history_file.h), and the lock file beside ZORPY1.DAT. The pending
// list in the lock file may name kWallFiles and nothing else, so a file a
// change of the wall comes to write is added there.
#ifndef ZORPY_WALL_WALL_FILES_H_
#define ZORPY_WALL_WALL_FILES_H_

#include <array>
#include <string_view>

#include "host/files.h"

namespace zorpy {

inline constexpr std::string_view kAnsName = "ZORPY1.ANS";
inline constexpr std::string_view kDatName = "ZORPY1.DAT";
inline constexpr std::string_view kAscName = "ZORPY1.ASC";
inline constexpr std::string_view kHistoryName = "ZORPY1.HIS";
// Beside the real ZORPY1.DAT: every node that saves to the same wall locks it.
inline constexpr std::string_view kLockName = "ZORPY1.LCK";

// The files a change of the wall writes, in the order a save writes them.
inline constexpr std::array kWallFiles = {kAnsName, kDatName, kAscName, kHistoryName};

// Whether `name` is one of kWallFiles, ignoring case.
constexpr bool IsWallFileName(std::string_view name) {
  for (std::string_view wall : kWallFiles) {
    if (SameNameIgnoringCase(name, wall)) return true;
  }
  return false;
}

}  // namespace zorpy

#endif  // ZORPY_WALL_WALL_FILES_H_
