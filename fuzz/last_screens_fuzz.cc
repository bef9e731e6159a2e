// The drawing of an ANSI file's last screens on any bytes. The first byte
// picks the text window's height (1 to 25 rows) and whether the local bell
// is on; the rest is the file. Where AnsiLastScreensStart names a place, and
// nothing before it is a bell to ring or a cursor saved, drawing from there
// on a screen that held something else must leave the cells, the cursor and
// the colours as drawing the whole file does.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz_host.h"
#include "io/display/local_drawing.h"
#include "io/screen/local_render.h"

using namespace zorpy;

namespace {

// Draws the file from `from` on `run`'s screen with the colours given.
// `held` is what the screen shows before, written in the window first.
void Draw(FuzzRun& run, std::string_view held, int64_t from, int64_t size, int rows, bool bell,
          uint8_t attribute, bool bold, bool blink) {
  std::unique_ptr<File> file;
  Expect(run.io.env.files->Open("SCREEN.ANS", OpenMode::kRead, &file) == 0, "the file opens");
  Expect(file->Seek(from) == 0, "the file seeks");
  LocalConsole& screen = run.io.screen;
  screen.SetWindow(1, 1, 80, rows);
  screen.Write(held, 0x47);
  run.io.screen.attribute = attribute;
  run.io.state.BoldOn = bold;
  run.io.state.BlinkOn = blink;
  Pen pen{run.io.screen.attribute, run.io.state.BoldOn, run.io.state.BlinkOn};
  Expect(DrawFile(screen, pen, bell, *file, size - from, kAnsi, run.io.line) == 0,
         "the file is drawn");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  int rows = data[0] % 25 + 1;
  bool bell = (data[0] & 0x80) != 0;
  std::string_view file(reinterpret_cast<const char*>(data) + 1, size - 1);
  uint8_t attribute = 0x1E;
  bool bold = true, blink = false;
  Pen pen{attribute, bold, blink};
  std::optional<size_t> place = AnsiLastScreensStart(pen, file, true, rows);
  if (!place) return 0;
  std::string_view before = file.substr(0, *place);
  if (before.find('s') != std::string_view::npos) return 0;
  if (bell && before.find('\a') != std::string_view::npos) return 0;
  FuzzHost::Node().Write("SCREEN.ANS", file);

  FuzzRun whole, last;
  whole.OpenForCaller(kAnsi);
  last.OpenForCaller(kAnsi);
  // Whatever each screen held before, not the same, the cursors elsewhere.
  auto total = static_cast<int64_t>(file.size());
  Draw(whole, std::string(300, 'a'), 0, total, rows, bell, 0x1E, true, false);
  Draw(last, std::string(1234, 'b') + "\r\n\n" + std::string(37, 'c'),
       static_cast<int64_t>(*place), total, rows, bell, attribute, bold, blink);
  const LocalConsole& a = whole.io.screen;
  const LocalConsole& b = last.io.screen;
  for (int row = 1; row <= 25; ++row)
    for (int column = 1; column <= 80; ++column)
      Expect(a.At(column, row) == b.At(column, row), "a cell differs");
  Expect(a.ScreenColumn() == b.ScreenColumn() && a.ScreenRow() == b.ScreenRow(),
         "the cursor differs");
  Expect(a.attribute == b.attribute && whole.io.state.BoldOn == last.io.state.BoldOn &&
             whole.io.state.BlinkOn == last.io.state.BlinkOn,
         "the colours differ");
  Expect(a.bells() == b.bells(), "the bells differ");
  return 0;
}
