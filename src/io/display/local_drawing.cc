#include "io/display/local_drawing.h"

#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "io/display/file_lines.h"
#include "io/char_codes.h"
#include "io/run_config.h"
#include "io/text.h"

namespace zorpy {

namespace {

// An ANSI file this large is drawn from where its last screens begin, where
// that can be told from its last block: only the last screens survive the
// drawing, and drawing a whole 2 MB file took 15 ms after the prompt.
constexpr int64_t kShortcutFrom = 256 * 1024;
constexpr size_t kLastBlock = 64 * 1024;

// Whether any byte of `bytes` is one of `what`.
bool HoldsAny(std::string_view bytes, std::string_view what) {
  for (char c : what)
    if (std::memchr(bytes.data(), c, bytes.size())) return true;
  return false;
}

// Whether any of the first `bytes` bytes of `file` is one of `what`.
int FileHoldsAny(File& file, int64_t bytes, std::string_view what, bool* found) {
  *found = false;
  if (int error = file.Seek(0)) return error;
  auto block = std::make_unique<char[]>(kLastBlock);
  while (bytes > 0 && !*found) {
    size_t got = 0;
    size_t want = static_cast<size_t>(std::min<int64_t>(bytes, kLastBlock));
    if (int error = file.Read(block.get(), want, &got)) return error;
    if (got == 0) break;
    *found = HoldsAny(std::string_view(block.get(), got), what);
    bytes -= static_cast<int64_t>(got);
  }
  return 0;
}

// Where the drawing of an ANSI file of `size` bytes may start (0: at the
// start) with `pen` set to the colours there, the file placed there. Before
// the place there must be no bell to ring and no cursor saved (an ESC "[s"
// whose place a later ESC "[u" takes), told by the bytes alone.
int DrawingStart(LocalConsole& screen, Pen pen, bool bell, File& file, int64_t size,
                 int64_t* start) {
  *start = 0;
  int64_t from = std::max<int64_t>(size - static_cast<int64_t>(kLastBlock), 0);
  std::string tail(static_cast<size_t>(size - from), '\0');
  size_t got = 0;
  if (int error = file.Seek(from)) return error;
  if (int error = file.Read(tail.data(), tail.size(), &got)) return error;
  uint8_t attribute = pen.attribute;
  bool bold = pen.bold, blink = pen.blink;
  Pen there{attribute, bold, blink};
  int rows = screen.window_bottom() - screen.window_top() + 1;
  std::optional<size_t> place;
  if (got == tail.size()) place = AnsiLastScreensStart(there, tail, from == 0, rows);
  if (!place) return file.Seek(0);
  // Before the place: the last block's bytes, read already, then the file's.
  std::string_view unwanted = bell ? std::string_view("s\a") : std::string_view("s");
  bool found = HoldsAny(std::string_view(tail).substr(0, *place), unwanted);
  if (!found)
    if (int error = FileHoldsAny(file, from, unwanted, &found)) return error;
  if (found) return file.Seek(0);
  *start = from + static_cast<int64_t>(*place);
  pen.attribute = attribute, pen.bold = bold, pen.blink = blink;
  return file.Seek(*start);
}

}  // namespace

int DrawFile(LocalConsole& screen, Pen pen, bool bell, File& file, int64_t size, uint8_t mode,
             CallerLine& line) {
  if (mode == kAnsi && size > kShortcutFrom) {
    int64_t start = 0;
    if (int error = DrawingStart(screen, pen, bell, file, size, &start)) return error;
    size -= start;
  }
  FileBytes bytes(file, size, line);
  FileLines lines(bytes, mode);
  std::string text;
  text.reserve(kMaxText + 1);
  int ends = 0;
  while (lines.Next(&text, &ends)) {
    switch (mode) {
      case kAnsi:
        RenderAnsi(screen, pen, bell, text);
        break;
      case kAvatar:
        RenderAvatar(screen, pen, bell, text);
        break;
      default:
        RenderPlain(screen, pen, bell, text);
    }
    for (int i = 0; i < ends; ++i) screen.Write("\r\n", pen.attribute);
  }
  return bytes.error();
}

int DrawPutOff(PutOffDrawing& drawing, LocalConsole& screen, CallerLine& line) {
  Pen pen{drawing.attribute, drawing.bold, drawing.blink};
  int error = drawing.file->Seek(0);
  if (error == 0)
    error = DrawFile(screen, pen, drawing.bell, *drawing.file, drawing.size, drawing.mode, line);
  drawing.file->Close();
  return error;
}

}  // namespace zorpy
