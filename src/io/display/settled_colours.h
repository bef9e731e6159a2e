// The colours a display file leaves behind, remembered for the run: the
// menu's file is shown again on every return to the menu, and reading its
// colours off again (all of it, for art that never resets them) would cost
// each showing as much as the copy itself. An entry is the file as it was
// (device, inode, size, time of its last change) and the colours it started
// from; a file changed since is another key, so a hit is always what reading
// it again would give.
#ifndef ZORPY_IO_DISPLAY_SETTLED_COLOURS_H_
#define ZORPY_IO_DISPLAY_SETTLED_COLOURS_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "host/files.h"

namespace zorpy {

// The attribute with bold and blink, before or after a file.
struct ColourState {
  uint8_t attribute = 0;
  bool bold = false;
  bool blink = false;
  bool operator==(const ColourState&) const = default;
};

class SettledColours {
 public:
  // What showing the file `info` describes from `before` left, where it has
  // been recorded.
  std::optional<ColourState> Find(const FileInfo& info, ColourState before) const;
  // Records what showing the file from `before` left: `after`. The oldest
  // entry makes way once every place is taken.
  void Record(const FileInfo& info, ColourState before, ColourState after);

 private:
  struct Entry {
    uint64_t device = 0, inode = 0;
    int64_t size = -1, modified_ns = 0;
    ColourState before, after;
  };
  static bool Matches(const Entry& entry, const FileInfo& info, ColourState before);

  std::array<Entry, 8> entries_{};  // a run shows a handful of files
  size_t next_ = 0;                 // the place the next record takes
};

}  // namespace zorpy

#endif  // ZORPY_IO_DISPLAY_SETTLED_COLOURS_H_
