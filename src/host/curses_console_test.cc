/*
 * Checks the sysop's console from its conversions up to whole sessions on a terminal. Tables of
 * colour counts, attribute bytes and key codes go straight through PaletteFor, LookOf and
 * KeyBytes. The session tests build ConsoleOptions over a test terminal or pipes, give the mode
 * with SetRemote, paint a Screen or send keys, and compare the bytes at the other end. What must
 * not be written counts as much, so many cases drain a terminal or pipe and expect nothing.
 */
#include "host/curses_console.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <array>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "testing/test_terminal.h"

// Last: curses defines many short macros.
#define NCURSES_WIDECHAR 1
#include <curses.h>

namespace zorpy {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

struct Screen {
  Screen() { cells.fill(Cell{' ', 7}); }
  // Columns and rows count from 1: column 3, row 2 is cell (2 - 1) * 80 + 3 - 1 = 82. Nothing
  // clips the text; past column 80 it runs on into the next row, and the caller keeps it within
  // the last.
  void Put(int column, int row, std::string_view text, uint8_t attr = 7) {
    for (char c : text)
      cells[static_cast<size_t>((row - 1) * kScreenColumns + column++ - 1)] =
          Cell{static_cast<uint8_t>(c), attr};
  }
  void Paint(CursesConsole& console, int column = 1, int row = 1) {
    console.Paint(cells.data(), column, row);
  }
  std::array<Cell, kScreenColumns * kScreenRows> cells;
};

// Reads `count` keys, waiting on the console's descriptor between them.
std::vector<int> ReadKeys(CursesConsole& console, size_t count) {
  std::vector<int> keys;
  while (keys.size() < count) {
    if (console.KeyPending()) {
      keys.push_back(console.ReadKey());
      continue;
    }
    pollfd watch{console.input_fd(), POLLIN, 0};
    // No descriptor, or three seconds without input, ends the loop with the keys so far, so a lost
    // key fails the caller's comparison instead of hanging the test.
    if (watch.fd < 0 || poll(&watch, 1, 3000) != 1) break;
  }
  return keys;
}

ConsoleOptions OnDevice(const TestTerminal& terminal, const TestPipe& out,
                        const char* type = "xterm-256color") {
  ConsoleOptions options;
  options.device = terminal.path();
  options.terminal_type = type;
  options.in_fd = out.reader;  // a pipe: standard input is not a terminal
  options.out_fd = out.writer;
  options.err_fd = out.writer;
  return options;
}

ConsoleOptions OnStandardTerminal(const TestTerminal& terminal) {
  ConsoleOptions options;
  options.terminal_type = "xterm-256color";
  options.in_fd = options.out_fd = options.err_fd = terminal.slave();
  return options;
}

// Pairs count as well as colours: 16 colours with 64 pairs fall to eight, as 16 foregrounds on 8
// backgrounds take 128, and 8 colours with 63 pairs fall to mono, one short of 8 * 8. Terminfo
// gives -1 for a number the terminal type lacks.
TEST(PaletteTest, ByColoursAndPairs) {
  const struct {
    int colours, pairs;
    Palette palette;
  } cases[] = {
      {256, 65536, Palette::kSixteen}, {16, 256, Palette::kSixteen},
      {16, 64, Palette::kEight},       {8, 64, Palette::kEight},
      {8, 63, Palette::kMono},         {2, 2, Palette::kMono},
      {-1, -1, Palette::kMono},
  };
  for (const auto& c : cases)
    EXPECT_EQ(PaletteFor(c.colours, c.pairs), c.palette) << c.colours << " " << c.pairs;
}

// The low four bits are the foreground, the next three the background and the top one blink. The
// PC and curses number colours differently: 0x43 is background 4 and foreground 3, red and cyan on
// the PC, where curses has COLOR_RED as 1 and COLOR_CYAN as 6.
TEST(CellLookTest, AttributesInEachPalette) {
  const struct {
    uint8_t attr;
    Palette palette;
    short foreground, background;
    // Brightness moves between fields: foreground 14 of 0x1e is yellow plus 8 in sixteen colours,
    // but plain yellow with bold in eight. In mono, 0x70 is reversed while 0x1e looks the same as
    // 0x07.
    bool bold, blink, reverse;
  } cases[] = {
      {0x07, Palette::kSixteen, COLOR_WHITE, COLOR_BLACK, false, false, false},
      {0x1e, Palette::kSixteen, COLOR_YELLOW + 8, COLOR_BLUE, false, false, false},
      {0x1e, Palette::kEight, COLOR_YELLOW, COLOR_BLUE, true, false, false},
      {0x9a, Palette::kSixteen, COLOR_GREEN + 8, COLOR_BLUE, false, true, false},
      {0x9a, Palette::kEight, COLOR_GREEN, COLOR_BLUE, true, true, false},
      {0x06, Palette::kEight, COLOR_YELLOW, COLOR_BLACK, false, false, false},
      {0x08, Palette::kEight, COLOR_BLACK, COLOR_BLACK, true, false, false},
      {0x08, Palette::kSixteen, COLOR_BLACK + 8, COLOR_BLACK, false, false, false},
      {0x43, Palette::kSixteen, COLOR_CYAN, COLOR_RED, false, false, false},
      {0x25, Palette::kSixteen, COLOR_MAGENTA, COLOR_GREEN, false, false, false},
      {0x7f, Palette::kSixteen, COLOR_WHITE + 8, COLOR_WHITE, false, false, false},
      {0x70, Palette::kMono, COLOR_WHITE, COLOR_BLACK, false, false, true},
      {0xf0, Palette::kMono, COLOR_WHITE, COLOR_BLACK, false, true, true},
      {0x07, Palette::kMono, COLOR_WHITE, COLOR_BLACK, false, false, false},
      {0x1e, Palette::kMono, COLOR_WHITE, COLOR_BLACK, false, false, false},
  };
  for (const auto& c : cases) {
    CellLook look = LookOf(c.attr, c.palette);
    SCOPED_TRACE(testing::Message() << "attr " << int{c.attr} << " palette "
                                    << static_cast<int>(c.palette));
    EXPECT_EQ(look.foreground, c.foreground);
    EXPECT_EQ(look.background, c.background);
    EXPECT_EQ(look.bold, c.bold);
    EXPECT_EQ(look.blink, c.blink);
    EXPECT_EQ(look.reverse, c.reverse);
  }
}

// A curses pair redefined for other colours would recolour cells already drawn with it, so a pair
// number must stand for one combination. Blink is no part of it: 256 attributes fit in 16 * 8 =
// 128 pairs.
TEST(CellLookTest, EachColourPairHoldsOneCombinationWithinTheTerminalsPairs) {
  for (auto [palette, pairs] : {std::pair{Palette::kSixteen, 128}, {Palette::kEight, 64}}) {
    std::vector<std::pair<int, int>> held(static_cast<size_t>(pairs), {-1, -1});
    for (int attr = 0; attr < 256; ++attr) {
      CellLook look = LookOf(static_cast<uint8_t>(attr), palette);
      ASSERT_GE(look.pair, 0);
      ASSERT_LT(look.pair, pairs);
      auto& colours = held[static_cast<size_t>(look.pair)];
      // The first attribute to use a pair records its colours for the later ones to match; -1
      // marks a pair not met yet.
      if (colours.first < 0) colours = {look.foreground, look.background};
      EXPECT_EQ(colours, std::pair(int{look.foreground}, int{look.background}))
          << "attr " << attr;
    }
    // Pair 0 is the one curses is told is light grey on black.
    EXPECT_EQ(held[0], std::pair(int{COLOR_WHITE}, int{COLOR_BLACK}));
  }
}

// A key without a character is a zero byte and then a scan code, so Up is 0 and 'H', 72. The flag
// is needed because KEY_UP, 259, is also a valid character code.
TEST(KeyBytesTest, CursesKeysAsPcKeyBytes) {
  using namespace std::string_literals;
  const struct {
    int code;
    bool function_key;
    std::string bytes;
  } cases[] = {
      {'a', false, "a"},
      {'\r', false, "\r"},
      {27, false, "\x1b"},
      {127, false, "\b"},
      {8, false, "\b"},
      {0, false, "\0\x03"s},
      {0xe9, false, "\x82"},       // é
      {0x2591, false, "\xb0"},     // ░
      {0x263a, false, ""},         // ☺ stands for a control byte
      {0x4e2d, false, ""},
      {KEY_UP, true, "\0H"s},
      {KEY_DOWN, true, "\0P"s},
      {KEY_LEFT, true, "\0K"s},
      {KEY_RIGHT, true, "\0M"s},
      {KEY_HOME, true, "\0G"s},
      {KEY_END, true, "\0O"s},
      {KEY_PPAGE, true, "\0I"s},
      {KEY_NPAGE, true, "\0Q"s},
      {KEY_IC, true, "\0R"s},
      {KEY_DC, true, "\0S"s},
      {KEY_F(1), true, "\0;"s},
      {KEY_F(10), true, "\0D"s},
      {KEY_BACKSPACE, true, "\b"},
      {KEY_ENTER, true, "\r"},
      {KEY_MOUSE, true, ""},
      {KEY_F(20), true, ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(KeyBytes(c.code, c.function_key), c.bytes)
        << "code " << c.code << (c.function_key ? " (key)" : "");
}

TEST(CursesConsoleTest, PaintsOnTheDeviceOnlyWhenAskedAndRestoresItsSettings) {
  TestTerminal terminal;
  TestPipe out;
  termios before = terminal.Settings();
  {
    // The inner scope lets the destructor run after Restore and before the last checks, which must
    // still find the settings as they were.
    CursesConsole console(OnDevice(terminal, out));
    EXPECT_TRUE(console.HasColours());
    console.SetRemote(true);
    EXPECT_EQ(terminal.Drain(), "");  // nothing before the first paint

    Screen screen;
    screen.Put(3, 2, "Hello \x01\xb0\xc4\xcd\xdb\xfa", 0x1e);
    screen.Paint(console, 5, 2);
    std::string drawn = terminal.ReadUntil("\xc2\xb7");  // ·
    EXPECT_THAT(drawn, HasSubstr("Hello ☺░─═█·"));
    EXPECT_FALSE(SameSettings(terminal.Settings(), before));

    console.Restore();
    EXPECT_TRUE(SameSettings(terminal.Settings(), before));
    // Back on the terminal's own screen, the last one is drawn again, in its
    // colours (yellow on blue), to stay in view.
    std::string given_back = terminal.Drain();
    // This sequence leaves xterm's alternate screen. The search below starts from it, because text
    // sent earlier would not be on the terminal's own screen.
    size_t own_screen = given_back.find("\x1b[?1049l");
    ASSERT_NE(own_screen, std::string::npos);
    EXPECT_NE(given_back.find("\x1b[93m\x1b[44mHello ☺░─═█·", own_screen), std::string::npos)
        << given_back;
    console.Restore();
    screen.Paint(console);
    EXPECT_THAT(terminal.Drain(), Not(HasSubstr("Hello")));
  }
  EXPECT_TRUE(SameSettings(terminal.Settings(), before));
  EXPECT_EQ(out.ReadNow(), "");  // standard output never had a byte
}

TEST(CursesConsoleTest, UnchangedScreenIsNotDrawnAgain) {
  TestTerminal terminal;
  TestPipe out;
  CursesConsole console(OnDevice(terminal, out));
  console.SetRemote(false);
  Screen screen;
  screen.Put(1, 1, "Same");
  screen.Paint(console);
  terminal.ReadUntil("Same");
  // Takes the rest of the first paint's output, such as cursor moves, so that the bytes read below
  // come from later paints.
  terminal.Drain();
  screen.Paint(console);
  EXPECT_EQ(terminal.Drain(), "");
  screen.Put(1, 3, "Changed");
  screen.Paint(console);
  EXPECT_THAT(terminal.Drain(), HasSubstr("Changed"));
}

TEST(CursesConsoleTest, SmallerTerminalIsClippedAndRedrawnWhenItGrows) {
  TestTerminal terminal(10, 40);
  TestPipe out;
  CursesConsole console(OnDevice(terminal, out));
  console.SetRemote(false);
  Screen screen;
  screen.Put(1, 1, "Left");
  screen.Put(70, 1, "Right");
  screen.Put(1, 20, "Bottom");
  screen.Paint(console, 80, 25);
  std::string drawn = terminal.ReadUntil("Left");
  drawn += terminal.Drain();
  EXPECT_THAT(drawn, HasSubstr("Left"));
  EXPECT_THAT(drawn, Not(HasSubstr("Right")));
  EXPECT_THAT(drawn, Not(HasSubstr("Bottom")));

  // Growing must defeat the shortcut for an unchanged screen: cells and cursor are the same, yet
  // the clipped parts were never drawn.
  terminal.Resize(25, 80);
  screen.Paint(console, 80, 25);  // the same cells, now on a bigger terminal
  drawn = terminal.Drain();
  EXPECT_THAT(drawn, HasSubstr("Right"));
  EXPECT_THAT(drawn, HasSubstr("Bottom"));
}

TEST(CursesConsoleTest, KeysArriveAsPcKeyBytes) {
  TestTerminal terminal;
  TestPipe out;
  CursesConsole console(OnDevice(terminal, out));
  console.SetRemote(true);
  Screen screen;
  screen.Paint(console);
  EXPECT_FALSE(console.KeyPending());
  // a, Backspace, Enter, Up (as terminfo has it and in the other form),
  // Left, F1, é.
  terminal.Type("a\x7f\r\033OA\033[A\033[D\033OP\xc3\xa9");
  // Twelve bytes from eight keys: three single ones, four pairs that start with zero, and é, whose
  // two UTF-8 bytes become the one PC byte 130.
  EXPECT_EQ(ReadKeys(console, 12),
            (std::vector<int>{'a', 8, 13, 0, 72, 0, 72, 0, 75, 0, 59, 130}));
  EXPECT_FALSE(console.KeyPending());
  EXPECT_FALSE(console.KeysEnded());
}

TEST(CursesConsoleTest, HungUpTerminalIsGivenUp) {
  TestTerminal terminal;
  TestPipe out;
  CursesConsole console(OnDevice(terminal, out));
  console.SetRemote(true);
  Screen screen;
  screen.Paint(console);
  ASSERT_GE(console.input_fd(), 0);
  terminal.CloseMaster();
  // KeyPending comes first because it looks for input and so can meet the hang-up; the descriptors
  // are checked once it has had that chance.
  EXPECT_FALSE(console.KeyPending());
  EXPECT_EQ(console.input_fd(), -1);  // its wait would never sleep again
  EXPECT_EQ(console.terminal_fd(), -1);
  screen.Paint(console);
}

TEST(CursesConsoleTest, ColoursAreReadFromTerminfoWithoutDrawing) {
  const struct {
    const char* type;
    bool colours;
  } cases[] = {
      {"xterm-256color", true},
      {"xterm", true},
      {"linux", true},
      {"vt100", false},
      {"xterm-mono", false},
      {"no-such-terminal", true},  // drawn as "ansi"
      {"", true},
  };
  // One terminal serves the seven consoles in turn, so the single Drain at the end covers their
  // start and their destruction alike.
  TestTerminal terminal;
  TestPipe out;
  for (const auto& c : cases) {
    CursesConsole console(OnDevice(terminal, out, c.type));
    EXPECT_EQ(console.HasColours(), c.colours) << c.type;
  }
  EXPECT_EQ(terminal.Drain(), "");
}

// Standard input and output may be the caller's line, so until SetRemote(false) paints and bells
// must vanish and no descriptor is offered to wait on.
TEST(CursesConsoleTest, StandardTerminalIsTheSysopsOnlyInLocalMode) {
  TestTerminal terminal;
  Screen screen;
  screen.Put(1, 1, "Local");
  {
    CursesConsole console(OnStandardTerminal(terminal));
    EXPECT_TRUE(console.HasColours());
    screen.Paint(console);  // the drop file is not read yet
    console.Bell();
    EXPECT_FALSE(console.KeyPending());
    EXPECT_EQ(console.input_fd(), -1);
    EXPECT_EQ(terminal.Drain(), "");

    console.SetRemote(false);
    screen.Paint(console);
    EXPECT_THAT(terminal.ReadUntil("Local"), HasSubstr("Local"));
    EXPECT_GE(console.input_fd(), 0);
  }
  // Takes what the first console wrote while painting and ending, so that the output compared
  // below belongs to the second session.
  terminal.Drain();
  termios before = terminal.Settings();
  {
    CursesConsole console(OnStandardTerminal(terminal));
    console.SetRemote(true);
    screen.Paint(console);
    console.Bell();
    // The newline completes a line in the terminal's ordinary line mode, without which the read at
    // the end would wait; the echo shows it as \r\n.
    terminal.Type("xy\n");
    EXPECT_FALSE(console.KeyPending());
    EXPECT_EQ(console.input_fd(), -1);
    console.Report("not for the caller");
  }
  // The terminal echoes the caller's line in its own time, so it is waited
  // for; nothing else may have been written.
  EXPECT_EQ(terminal.ReadUntil("xy\r\n"), "xy\r\n");
  EXPECT_EQ(terminal.Drain(), "");
  EXPECT_TRUE(SameSettings(terminal.Settings(), before));
  char line[8] = {};
  EXPECT_EQ(read(terminal.slave(), line, sizeof line), 3);  // the keys stayed
  EXPECT_STREQ(line, "xy\n");
}

TEST(CursesConsoleTest, HeadlessLocalKeysAreStandardInputUntilItEnds) {
  TestPipe in, out;
  ConsoleOptions options;
  options.in_fd = in.reader;
  options.out_fd = options.err_fd = out.writer;
  CursesConsole console(options);
  EXPECT_TRUE(console.HasColours());
  // Three bytes go in, the zero included. From standard input it is a key like the others, told
  // from ReadKey's 0 for no keyboard by KeyPending being true beforehand.
  ASSERT_EQ(write(in.writer, "ab\0", 3), 3);
  in.CloseWriter();
  EXPECT_FALSE(console.KeyPending());  // not before the mode is known

  console.SetRemote(false);
  EXPECT_EQ(console.input_fd(), in.reader);
  EXPECT_EQ(ReadKeys(console, 3), (std::vector<int>{'a', 'b', 0}));
  EXPECT_FALSE(console.KeyPending());
  EXPECT_TRUE(console.KeysEnded());
  EXPECT_EQ(console.input_fd(), -1);
  Screen screen;
  screen.Paint(console);
  console.Bell();
  EXPECT_EQ(out.ReadNow(), "");
}

TEST(CursesConsoleTest, HeadlessRemoteConsoleReadsNothing) {
  TestPipe in, out;
  ConsoleOptions options;
  options.in_fd = in.reader;
  options.out_fd = options.err_fd = out.writer;
  CursesConsole console(options);
  console.SetRemote(true);
  ASSERT_EQ(write(in.writer, "ab", 2), 2);
  EXPECT_FALSE(console.KeyPending());
  EXPECT_FALSE(console.KeysEnded());
  EXPECT_EQ(console.input_fd(), -1);
  // The bytes are still in the pipe: in remote mode standard input is not the sysop's, so the
  // console must not consume it.
  EXPECT_EQ(in.ReadNow(), "ab");
}

TEST(CursesConsoleTest, ReportGoesToStandardErrorOnlyWhenHeadlessAndNotTheCallers) {
  {  // headless, standard error apart
    TestPipe in, out, err;
    CursesConsole console({"", "", in.reader, out.writer, err.writer});
    console.SetRemote(true);
    console.Report("Cannot write ZORPY1.LOG");
    EXPECT_EQ(err.ReadNow(), "Cannot write ZORPY1.LOG\n");
    EXPECT_EQ(out.ReadNow(), "");
  }
  {  // headless, standard error the same pipe as standard output
    TestPipe in, out;
    // A duplicate has another number but leads to the same pipe, so comparing descriptor numbers
    // would not be enough to hold the report back.
    int err = dup(out.writer);
    CursesConsole console({"", "", in.reader, out.writer, err});
    console.SetRemote(false);
    console.Report("x");
    close(err);
    EXPECT_EQ(out.ReadNow(), "");
  }
  {  // headless, standard error another descriptor of the caller's terminal
    TestTerminal terminal;
    TestPipe in;
    // Opening the path again gives a separate open file on the same terminal, so the match has to
    // be made on the device itself. O_NOCTTY keeps it from becoming the test's controlling
    // terminal.
    int err = open(terminal.path().c_str(), O_RDWR | O_NOCTTY);
    CursesConsole console({"", "", in.reader, terminal.slave(), err});
    console.SetRemote(true);
    console.Report("x");
    close(err);
    EXPECT_EQ(terminal.Drain(), "");
  }
  {  // a terminal shows the report itself
    TestTerminal terminal;
    TestPipe out, err;
    ConsoleOptions options = OnDevice(terminal, out);
    options.err_fd = err.writer;
    CursesConsole console(options);
    console.SetRemote(true);
    console.Report("x");
    EXPECT_EQ(err.ReadNow(), "");
  }
}

}  // namespace
}  // namespace zorpy
