// A display file's bytes and the lines ShowFile cuts them into, for the
// caller's copy and the local screen's drawing alike: the bytes read in large
// blocks, never more than the size the file was measured at, and nothing
// more once the caller has gone; the lines of at most 255 bytes that never
// split a code of the file's mode, each CR LF or LF CR line end taken off.
#ifndef ZORPY_IO_DISPLAY_FILE_LINES_H_
#define ZORPY_IO_DISPLAY_FILE_LINES_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "host/files.h"
#include "io/line/caller_line.h"

namespace zorpy {

// The bytes of an open file from where it stands, handed out from large
// reads (of `block` bytes). A file that has shrunk since it was measured
// simply ends early.
class FileBytes {
 public:
  static constexpr size_t kBlock = 64 * 1024;
  FileBytes(File& file, int64_t size, CallerLine& line, size_t block = kBlock);

  bool More() const { return at_ < got_ || (left_ > 0 && !ended_); }
  // The bytes read and not yet taken, reading more when there are none;
  // empty at the end, once the caller has gone, or after a failed read.
  std::string_view Ahead();
  // Takes `n` of the bytes Ahead() gave.
  void Take(size_t n) { at_ += n; }
  // The errno of a failed read; 0 when none failed.
  int error() const { return error_; }

 private:
  bool Fill();

  File& file_;
  CallerLine& line_;
  uint64_t left_;
  bool ended_ = false;
  int error_ = 0;
  size_t block_;
  std::unique_ptr<char[]> buffer_;
  size_t at_ = 0, got_ = 0;
};

// The lines of a display file in `mode` (0 plain, 1 ANSI, 2 AVATAR).
class FileLines {
 public:
  FileLines(FileBytes& bytes, uint8_t mode);

  // The next line into `line`, and into `ends` 1 where a line end was taken
  // off it, else 0. False when there is none: at the end, and at once when a
  // read fails (bytes.error()).
  bool Next(std::string* line, int* ends);

 private:
  FileBytes& bytes_;
  uint8_t mode_;
  std::string carried_;  // the part of a cut line that begins the next
};

}  // namespace zorpy

#endif  // ZORPY_IO_DISPLAY_FILE_LINES_H_
