// A large ANSI file drawn from where its last screens begin leaves the
// sysop's screen exactly as drawing all of it does.
#include "io/display/local_drawing.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <utility>

#include "io/display/file_lines.h"
#include "io/run_config.h"
#include "testing/test_run.h"

namespace zorpy {
namespace {

// Remembers where the file was last placed, so that a test can tell a
// drawing from the start from one from further on.
class PlacedFile : public FileWrapper {
 public:
  PlacedFile(std::unique_ptr<File> target, int64_t* last)
      : FileWrapper(std::move(target)), last_(last) {}
  int Seek(int64_t offset) override {
    *last_ = offset;
    return FileWrapper::Seek(offset);
  }

 private:
  int64_t* last_;
};

// The drawing of all of it, line by line, as the file is cut.
void DrawAll(LocalConsole& screen, Pen pen, bool bell, File& file, int64_t size, CallerLine& line) {
  FileBytes bytes(file, size, line);
  FileLines lines(bytes, kAnsi);
  std::string text;
  int ends = 0;
  while (lines.Next(&text, &ends)) {
    RenderAnsi(screen, pen, bell, text);
    for (int i = 0; i < ends; ++i) screen.Write("\r\n", pen.attribute);
  }
}

// What a generated file may hold besides colour codes and rows of art.
struct Mix {
  bool resets = true;      // codes with 0 among their values
  bool saves = false;      // an ESC "[s" early on
  bool bells = false;      // a BEL early on
  bool moves = false;      // an ESC "[5;10H" near the end
  bool long_rows = false;  // rows past 255 bytes, cut by the line cutting
  bool lf_cr = false;      // rows ended by LF CR, some by a lone LF
  bool broken = false;     // a code with a line end inside near the end
};

std::string Art(std::mt19937& random, size_t size, const Mix& mix) {
  auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  static constexpr unsigned char kShades[] = {176, 177, 178, 219, 220, 223, ' ', 'x'};
  std::string art = "\x1b[2J";
  if (mix.saves) art += "\x1b[3;4Hx\x1b[s";
  if (mix.bells) art += "\a";
  while (art.size() < size) {
    int width = mix.long_rows && pick(4) == 0 ? 160 : 80;
    for (int column = 0; column < width;) {
      int run = 1 + pick(6);
      switch (pick(8)) {
        case 0:
          art += "\x1b[" + std::to_string(run) + "C";
          break;
        case 1: {
          // One pick after another: the operands of + may go in either order.
          bool reset = mix.resets && pick(2);
          int foreground = 30 + pick(8), background = 40 + pick(8);
          art += "\x1b[" + std::string(reset ? "0;" : "") + "1;" + std::to_string(foreground) +
                 ";" + std::to_string(background) + "m";
          break;
        }
        case 2:
          art += pick(2) ? "\x1b[K" : "\x1b[2D";
          break;
        default:
          art += "\x1b[" + std::to_string(30 + pick(8)) + "m";
      }
      art.append(static_cast<size_t>(run), static_cast<char>(kShades[pick(sizeof kShades)]));
      column += run;
    }
    art += !mix.lf_cr ? "\r\n" : pick(3) == 0 ? "\n" : "\n\r";
  }
  if (mix.moves) art.insert(art.size() - 500, "\x1b[5;10H");
  if (mix.broken) art.insert(art.size() - 700, "\x1b[1;3\r\n4m");
  return art + "\x1b[1;35";  // a code cut off by the end
}

TEST(LocalDrawingTest, ALargeFileDrawnFromItsLastScreensEndsAsDrawnWhole) {
  const struct {
    const char* what;
    Mix mix;
    bool shortened;  // drawn from further on than its start
  } cases[] = {
      {"art with resets", {}, true},
      {"long rows, LF CR and lone LF", {.long_rows = true, .lf_cr = true}, true},
      {"a bell early on, the bell off", {.bells = true}, true},
      {"a bell early on, the bell on", {.bells = true}, false},
      {"a cursor saved early on", {.saves = true}, false},
      {"no resets at all", {.resets = false}, false},
      {"a cursor placed near the end", {.moves = true}, false},
      {"a code holding a line end near the end", {.broken = true}, false},
  };
  std::mt19937 random(11);
  for (const auto& c : cases) {
    for (int round = 0; round < 3; ++round) {
      SCOPED_TRACE(std::string(c.what) + ", round " + std::to_string(round));
      bool bell = std::string_view(c.what).ends_with("the bell on");
      std::string art = Art(random, 300 * 1024 + random() % 4096, c.mix);
      TestRun whole, shortened;
      int64_t placed = -1;
      for (TestRun* run : {&whole, &shortened}) {
        run->Open({.emulation = kAnsi});
        LocalConsole& screen = run->io.screen;
        // Whatever the screen held before, and a pen of its own.
        screen.SetWindow(1, 1, 80, round == 2 ? 24 : 25);
        screen.Write(std::string(500 + round * 37, 'o'), 0x1E);
        screen.SetCursor(7 + round, 3);
        run->host.dir.Write("ART.ANS", art);
        std::unique_ptr<File> file;
        ASSERT_EQ(run->io.env.files->Open("ART.ANS", OpenMode::kRead, &file), 0);
        uint8_t attribute = 0x4B;
        bool bold = true, blink = round == 1;
        Pen pen{attribute, bold, blink};
        auto size = static_cast<int64_t>(art.size());
        if (run == &whole) {
          DrawAll(screen, pen, bell, *file, size, run->io.line);
        } else {
          PlacedFile watched(std::move(file), &placed);
          ASSERT_EQ(DrawFile(screen, pen, bell, watched, size, kAnsi, run->io.line), 0);
        }
        run->io.screen.attribute = attribute;
        run->io.state.BoldOn = bold;
        run->io.state.BlinkOn = blink;
      }
      EXPECT_EQ(placed > 0, c.shortened) << "placed at " << placed;
      LocalConsole& a = whole.io.screen;
      LocalConsole& b = shortened.io.screen;
      for (int row = 1; row <= 25; ++row) {
        for (int column = 1; column <= 80; ++column) {
          ASSERT_EQ(a.At(column, row), b.At(column, row)) << "column " << column << ", row " << row;
        }
      }
      EXPECT_EQ(a.ScreenColumn(), b.ScreenColumn());
      EXPECT_EQ(a.ScreenRow(), b.ScreenRow());
      EXPECT_EQ(a.attribute, b.attribute);
      EXPECT_EQ(whole.io.state.BoldOn, shortened.io.state.BoldOn);
      EXPECT_EQ(whole.io.state.BlinkOn, shortened.io.state.BlinkOn);
      EXPECT_EQ(a.bells(), b.bells());
      a.RestoreCursor();
      b.RestoreCursor();
      EXPECT_EQ(a.ScreenColumn(), b.ScreenColumn()) << "the cursor saved";
      EXPECT_EQ(a.ScreenRow(), b.ScreenRow()) << "the cursor saved";
    }
  }
}

}  // namespace
}  // namespace zorpy
