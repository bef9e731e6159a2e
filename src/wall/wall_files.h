// The names of the wall's own files: the one-liner's three, which a save
// replaces together, and the lock file beside ZORPY1.DAT. The pending list
// in the lock file may name these and nothing else, so a file a save comes
// to replace is added to kSavedFiles and nowhere else.
#ifndef ZORPY_WALL_WALL_FILES_H_
#define ZORPY_WALL_WALL_FILES_H_

#include <array>
#include <string_view>

namespace zorpy {

inline constexpr std::string_view kAnsName = "ZORPY1.ANS";
inline constexpr std::string_view kDatName = "ZORPY1.DAT";
inline constexpr std::string_view kAscName = "ZORPY1.ASC";
// Beside the real ZORPY1.DAT: every node that saves to the same wall locks it.
inline constexpr std::string_view kLockName = "ZORPY1.LCK";

// The files a save replaces and a clear removes, in the order it writes them.
inline constexpr std::array kSavedFiles = {kAnsName, kDatName, kAscName};

// Whether `name` is one of kSavedFiles, ignoring case as the door finds them.
constexpr bool IsSavedFileName(std::string_view name) {
  auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
  for (std::string_view saved : kSavedFiles) {
    if (saved.size() != name.size()) continue;
    bool same = true;
    for (size_t i = 0; i < name.size() && same; ++i) same = upper(name[i]) == saved[i];
    if (same) return true;
  }
  return false;
}

}  // namespace zorpy

#endif  // ZORPY_WALL_WALL_FILES_H_
