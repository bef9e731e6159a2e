// What the real binary sends for the menu key, byte for byte, for every kind
// of display file and line: plain, ANSI, AVATAR, LF CR line ends, colours
// that never settle, a caller who gets UTF-8, a sysop's terminal attached,
// on a socket pair, TCP over loopback and a pseudo-terminal. Each case's
// bytes (from the key to the prompt after the file) and the sysop's screen
// where there is one (what a person sees on rows 1 to 24 and the cursor) are
// compared with digests taken from the door before its display went through
// the kernel's copy, so that no change of how the bytes travel changes
// which bytes arrive. A mismatch prints the digest found and how many bytes
// came.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "testing/test_caller.h"
#include "testing/test_door_process.h"
#include "testing/test_screen.h"
#include "testing/test_temp_dir.h"

namespace zorpy {
namespace {

constexpr size_t kFileSize = 200 * 1024;  // a few of the door's 64 KB blocks

// FNV-1a, 64 bits: enough to tell two byte strings apart in a test.
uint64_t Digest(std::string_view bytes) {
  uint64_t hash = 14695981039346656037ull;
  for (char c : bytes) {
    hash ^= static_cast<uint8_t>(c);
    hash *= 1099511628211ull;
  }
  return hash;
}

std::string Hex(uint64_t value) {
  char text[20];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
  return text;
}

enum class Kind { kPlain, kAnsi, kAnsiLfCr, kAnsiMixedEnds, kUnsettled, kAvatar };

// Text as files hold it: printable ASCII and code page 437 glyphs, tabs and
// bells, lines of any length (some past the 255 bytes a line is cut at),
// CR LF line ends with a lone CR or LF now and then.
std::string PlainText(std::mt19937& random) {
  auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  std::string text;
  while (text.size() < kFileSize) {
    int length = pick(10) == 0 ? 200 + pick(300) : pick(90);
    for (int i = 0; i < length; ++i) {
      int what = pick(40);
      text += what == 0 ? '\t' : what == 1 ? '\a' : what < 8 ? static_cast<char>(128 + pick(128))
                                                             : static_cast<char>(32 + pick(95));
    }
    int end = pick(20);
    text += end == 0 ? "\r" : end == 1 ? "\n" : "\r\n";
  }
  return text;
}

// ANSI art: rows of shades in runs of one colour, colour codes between the
// runs, cursor moves, saves and restores, clears to the end of the row, and
// now and then a blink or a reset. `ends` are the row ends to draw from.
// Unsettled art has no reset (0, 7 or 8) anywhere.
std::string AnsiArt(std::mt19937& random, bool unsettled, std::vector<std::string_view> ends) {
  auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  static constexpr unsigned char kShades[] = {176, 177, 178, 219, 220, 223, 221, 222, 254, ' '};
  std::string art = unsettled ? "\x1b[2J" : "\x1b[0m\x1b[2J";
  while (art.size() < kFileSize) {
    int busy = 1 + pick(8);
    for (int column = 0; column < 80;) {
      int run = std::min(1 + pick(busy * 2), 80 - column);
      switch (pick(16)) {
        case 0:
          art += "\x1b[" + std::to_string(run) + "C";
          column += run;
          continue;
        case 1:
        {
          // The picks in the order the digests were taken in (a compiler
          // may evaluate the operands of + in either order).
          int column_to = 1 + pick(80), row_to = 1 + pick(24);
          art += "\x1b[s\x1b[" + std::to_string(row_to) + ";" + std::to_string(column_to) +
                 "H*\x1b[u";
          continue;
        }
        case 2:
          art += unsettled ? "\x1b[5m" : pick(2) ? "\x1b[0;5;33m" : "\x1b[m";
          break;
        case 3:
        case 4:
        {
          int background = 40 + pick(8), foreground = 30 + pick(8);
          bool bold = pick(2) != 0;
          art += "\x1b[" + std::string(bold ? "1;" : unsettled ? "" : "0;") +
                 std::to_string(foreground) + ";" + std::to_string(background) + "m";
          break;
        }
        default:
        {
          int foreground = 30 + pick(8);
          bool bold = pick(2) != 0;
          art += "\x1b[" + std::string(bold ? "1;" : "") + std::to_string(foreground) + "m";
        }
      }
      art.append(static_cast<size_t>(run), static_cast<char>(kShades[pick(sizeof kShades)]));
      column += run;
    }
    if (pick(7) == 0) art += "\x1b[K";
    art += ends[static_cast<size_t>(pick(static_cast<int>(ends.size())))];
  }
  if (!unsettled) art += "\x1b[0m";
  return art;
}

// AVATAR art: attribute codes (^V ^A), blink (^V ^B), cursor moves (^V ^C
// to ^V ^F), clears to the end of the row (^V ^G), places (^V ^H), runs of
// one character (^Y), clears of the screen (^L) now and then, CR LF rows.
std::string AvatarArt(std::mt19937& random) {
  auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  std::string art = "\x0c";
  while (art.size() < kFileSize) {
    for (int column = 0; column < 78;) {
      int run = 1 + pick(12);
      switch (pick(12)) {
        case 0:
          art += "\x16\x01" + std::string(1, static_cast<char>(pick(128)));
          break;
        case 1:
          art += "\x16\x02";
          break;
        case 2:
          art += "\x16" + std::string(1, static_cast<char>(3 + pick(4)));
          break;
        case 3:
          art += "\x16\x07";
          break;
        case 4:
        {
          char column_to = static_cast<char>(1 + pick(80));
          char row_to = static_cast<char>(1 + pick(24));
          art += std::string("\x16\x08") + row_to + column_to;
          break;
        }
        case 5:
          art += std::string("\x19") + static_cast<char>(176 + pick(4)) +
                 static_cast<char>(run);
          column += run;
          continue;
        default:
          break;
      }
      for (int i = 0; i < run; ++i) art += static_cast<char>(pick(3) ? 176 + pick(48) : 'a' + pick(26));
      column += run;
    }
    art += pick(200) == 0 ? "\x0c" : "\r\n";
  }
  return art;
}

struct Case {
  const char* name;
  Kind kind;
  DoorOptions::Line line = DoorOptions::Line::kSocket;
  bool utf8 = false;
  bool sysop = false;
  bool local = false;  // local mode: the screen alone
  // The digests taken before the change: of the caller's bytes (0 in local
  // mode) and of the sysop's or local screen (0 where there is none).
  uint64_t caller = 0;
  uint64_t screen = 0;
};

std::string FileName(Kind kind) {
  return kind == Kind::kPlain ? "ZORMENU.ASC" : kind == Kind::kAvatar ? "ZORMENU.AVT" : "ZORMENU.ANS";
}

std::string FileBytes(Kind kind) {
  std::mt19937 random(static_cast<unsigned>(kind) + 11);
  switch (kind) {
    case Kind::kPlain:
      return PlainText(random);
    case Kind::kAnsi:
      return AnsiArt(random, false, {"\r\n"});
    case Kind::kAnsiLfCr: {
      std::string art = AnsiArt(random, false, {"\n\r"});
      // One line end across the door's first two blocks.
      art.replace(64 * 1024 - 1, 2, "\n\r");
      return art;
    }
    case Kind::kAnsiMixedEnds:
      return AnsiArt(random, false, {"\r\n", "\r\n", "\n\r", "\n", "\r"});
    case Kind::kUnsettled:
      return AnsiArt(random, true, {"\r\n"});
    case Kind::kAvatar:
      return AvatarArt(random);
  }
  return {};
}

// Rows 1 to 24 with each cell's attribute, and the cursor: the status line
// on row 25 changes by the second.
std::string ScreenShown(const TestScreen& screen) {
  std::string shown;
  for (int row = 1; row <= 24; ++row) {
    shown += screen.Row(row);
    for (int column = 1; column <= 80; ++column)
      shown += static_cast<char>(screen.Attribute(column, row));
  }
  shown += std::to_string(screen.cursor_row()) + "," + std::to_string(screen.cursor_column());
  return shown;
}

struct DisplayBytesTest : ::testing::TestWithParam<Case> {};

TEST_P(DisplayBytesTest, TheMenuKeySendsTheBytesItAlwaysHas) {
  const Case& c = GetParam();
  TempDir node;
  node.Write("DORINFO1.DEF", DropFile({.rate = c.local ? 0 : 2400,
                                       .emulation = c.kind == Kind::kAvatar ? 2 : 1}));
  const std::string file = FileBytes(c.kind);
  node.Write(FileName(c.kind), file);
  DoorOptions options;
  options.line = c.local ? DoorOptions::Line::kPty : c.line;
  options.sysop_terminal = c.sysop;
  if (c.utf8) options.environment = {"ZORPY_CHARSET=utf-8"};
  DoorProcess door(ZORPY_BINARY, node.path(), {}, options);
  Sysop sysop(door, c.local);

  if (c.local) {
    ASSERT_TRUE(sysop.Answer(kTitlePrompt, " ")) << sysop.failure();
  } else {
    Caller caller(door);
    ASSERT_TRUE(caller.ArriveWithAnsi() && caller.Expect(kMenuPrompt)) << caller.failure();
  }
  if (c.sysop || c.local) {
    // The screen is whole once the cursor stands after the prompt.
    bool drawn = door.ReadUntilDone(
        [&] {
          const TestScreen& screen = sysop.screen();
          int row = screen.cursor_row();
          return row >= 1 && row <= 24 &&
                 screen.Row(row).find(kMenuPrompt) == 22 &&
                 screen.cursor_column() == 22 + static_cast<int>(kMenuPrompt.size()) + 1;
        },
        kPromptTimeoutMs);
    ASSERT_TRUE(drawn) << sysop.screen().Text();
    std::string shown = ScreenShown(sysop.screen());
    EXPECT_EQ(Hex(Digest(shown)), Hex(c.screen)) << "the screen now:\n" << sysop.screen().Text();
  }
  if (!c.local) {
    door.Forget();
    door.Send("?");
    ASSERT_TRUE(door.ReadUntil(kMenuPrompt, kPromptTimeoutMs, file.size() - 1))
        << door.received().size() << " bytes came";
    const std::string& got = door.received();
    EXPECT_EQ(Hex(Digest(got)), Hex(c.caller)) << got.size() << " bytes came";
  }
  door.Send("q");
  if (c.local) door.Send(" ");
  EXPECT_EQ(door.PressUntilExit(c.local ? " " : "q", 500, kPromptTimeoutMs), 0) << door.Ending();
}

using L = DoorOptions::Line;
const Case kCases[] = {
    {.name = "Plain", .kind = Kind::kPlain, .caller = 0x666b525946fcc827ull},
    {.name = "Ansi", .kind = Kind::kAnsi, .caller = 0xbc6bfa8ebcc4c2ddull},
    {.name = "AnsiOnTcp", .kind = Kind::kAnsi, .line = L::kTcp, .caller = 0xbc6bfa8ebcc4c2ddull},
    {.name = "AnsiOnAPty", .kind = Kind::kAnsi, .line = L::kPty, .caller = 0xbc6bfa8ebcc4c2ddull},
    {.name = "LfCr", .kind = Kind::kAnsiLfCr, .caller = 0x8b2c641434748f83ull},
    {.name = "LfCrOnAPty", .kind = Kind::kAnsiLfCr, .line = L::kPty, .caller = 0x8b2c641434748f83ull},
    {.name = "MixedLineEnds", .kind = Kind::kAnsiMixedEnds, .caller = 0xef6f893395b9236dull},
    {.name = "Unsettled", .kind = Kind::kUnsettled, .caller = 0xb43f0a24156fcd93ull},
    {.name = "UnsettledOnTcp", .kind = Kind::kUnsettled, .line = L::kTcp, .caller = 0xb43f0a24156fcd93ull},
    {.name = "Utf8Ansi", .kind = Kind::kAnsi, .utf8 = true, .caller = 0x314df8dae52a360full},
    {.name = "Utf8Plain", .kind = Kind::kPlain, .utf8 = true, .caller = 0x0e1f0fd2e2a93489ull},
    {.name = "Utf8LfCr", .kind = Kind::kAnsiLfCr, .utf8 = true, .caller = 0xfb3e6faf49760ce1ull},
    {.name = "AnsiWithTheSysop", .kind = Kind::kAnsi, .sysop = true, .caller = 0xbc6bfa8ebcc4c2ddull, .screen = 0x3f344c4b31c9e9beull},
    {.name = "PlainWithTheSysop", .kind = Kind::kPlain, .sysop = true, .caller = 0x666b525946fcc827ull, .screen = 0x14d3f40820038dd2ull},
    {.name = "LfCrWithTheSysop", .kind = Kind::kAnsiLfCr, .sysop = true, .caller = 0x8b2c641434748f83ull, .screen = 0x3cbcfd8fdc20b291ull},
    {.name = "MixedLineEndsWithTheSysop", .kind = Kind::kAnsiMixedEnds, .sysop = true, .caller = 0xef6f893395b9236dull, .screen = 0x821ea3326d8fe6a7ull},
    {.name = "UnsettledWithTheSysop", .kind = Kind::kUnsettled, .sysop = true, .caller = 0xb43f0a24156fcd93ull, .screen = 0x35fa9bf7ba1fd83cull},
    {.name = "LocalAnsi", .kind = Kind::kAnsi, .local = true, .screen = 0x3f344c4b31c9e9beull},
    {.name = "LocalAvatar", .kind = Kind::kAvatar, .local = true, .screen = 0x7207770672708ed1ull},
    {.name = "LocalPlain", .kind = Kind::kPlain, .local = true, .screen = 0x14d3f40820038dd2ull},
};

INSTANTIATE_TEST_SUITE_P(Files, DisplayBytesTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& param) {
                           return std::string(param.param.name);
                         });

}  // namespace
}  // namespace zorpy
