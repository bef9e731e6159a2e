/*
 * Checks that lines of ANSI and AVATAR codes reach the caller unchanged while the local screen
 * acts them out. Two large tables give the cursor and colour state before a line and the state
 * wanted after it, and one shared routine plays each row on the same open link, resetting that
 * state first. The smaller tests cover what a row cannot show: clearing, state carried from line
 * to line, refused lines, echo turned off and the bell.
 */
#include "io/coded_output.h"

#include <gtest/gtest.h>

#include "io/console_output.h"
#include "io/open_link.h"
#include "testing/test_run.h"

namespace zorpy {
namespace {

// A remote caller with the status line on row 25, so that the text window
// holds rows 1 to 23.
struct RenderTest : ::testing::Test, TestRun {
  // The characters from `column` of `row` on, `count` of them.
  std::string Cells(int column, int row, int count) {
    // Columns count from 1 and string positions from 0, hence the minus one.
    return io.screen.RowText(row).substr(column - 1, count);
  }

};

// One line of codes with the screen state before and after it. An attribute holds the foreground
// in its low four bits (8 is the bright bit), the background in the next three and blink in the
// top one: 0x1E is 1 * 16 + 14, bright yellow on blue, and 0x9E is the same blinking. BoldOn and
// BlinkOn are kept apart from the attribute, so a row can set them at odds with it.
struct Case {
  const char* what;
  std::string_view text;
  int column, row;    // the cursor before
  uint8_t attribute;  // LocalAttribute before
  bool bold, blink;   // BoldOn and BlinkOn before
  int want_column, want_row;
  uint8_t want_attribute;
  bool want_bold, want_blink;
  // A row that leaves this out has its cells unchecked; the cursor and colours are still compared.
  std::string_view shown = "";  // the cells from the starting place on
  uint8_t shown_attribute = 0;  // their attribute, when `shown` is not empty
};

// The pointer's type picks the overload without a `to`, so each row goes to both screens.
void Check(RenderTest& t, const Case& c, void (*out)(Layer&, std::string_view, int)) {
  // The clear comes before the cursor and colours are set, so whatever it does to them is
  // overwritten and nothing drawn by an earlier row can pass for this one's text.
  t.io.screen.ClearWindow();
  t.io.screen.SetCursor(c.column, c.row);
  t.io.screen.attribute = c.attribute;
  t.io.state.BoldOn = c.bold;
  t.io.state.BlinkOn = c.blink;
  t.host.line.sent.clear();
  // No line ends are asked for, so the cursor stays where the codes themselves leave it.
  out(t.io, c.text, 0);
  EXPECT_EQ(t.host.line.sent, c.text) << c.what;
  EXPECT_EQ(t.io.state.LastError, kOk) << c.what;
  EXPECT_EQ(t.io.screen.CursorColumn(), c.want_column) << c.what;
  EXPECT_EQ(t.io.screen.CursorRow(), c.want_row) << c.what;
  EXPECT_EQ(t.io.screen.attribute, c.want_attribute) << c.what;
  EXPECT_EQ(t.io.state.BoldOn, c.want_bold) << c.what;
  EXPECT_EQ(t.io.state.BlinkOn, c.want_blink) << c.what;
  if (c.shown.empty()) return;
  int count = static_cast<int>(c.shown.size());
  EXPECT_EQ(t.Cells(c.column, c.row, count), c.shown) << c.what;
  for (int i = 0; i < count; ++i)
    EXPECT_EQ(t.io.screen.At(c.column + i, c.row).attr, c.shown_attribute) << c.what;
}

// Some rows worked through: 300 modulo 256 is 44, a blue background, so 7 becomes 0x17. 32 and 45
// are green and magenta, 2 and 5 in attribute order, which gives 0x52. With BoldOn set, 31 gives
// red 4 plus the bright bit 8, 0x0C. In "AB\x1b[6nHello" the n does not end the sequence, so the H
// of "Hello" does: it is swallowed, the cursor does not jump, and "ello" follows straight after
// "AB".
TEST_F(RenderTest, AnsiCodesActOnTheLocalScreenAndReachTheCallerUnchanged) {
  Open({.emulation = kAnsi});
  const Case cases[] = {
      {"bold yellow on blue", "\x1b[1;33;44mHi", 1, 1, 7, false, false, 3, 1, 0x1E, true, false,
       "Hi", 0x1E},
      {"three digits read the same", "\x1b[001;033;044mHi", 1, 1, 7, false, false, 3, 1, 0x1E,
       true, false, "Hi", 0x1E},
      {"nineteen values", "\x1b[0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;1;33;44mHi", 1, 1, 7, false,
       false, 3, 1, 0x1E, true, false, "Hi", 0x1E},
      {"a colour code's digits run into another letter", "\x1b[1;33HHi", 1, 1, 7, false, false,
       35, 1, 7, false, false},
      {"reset, no number", "\x1b[m", 1, 1, 0x9E, true, true, 1, 1, 7, false, false},
      {"reset, zero", "\x1b[0m", 1, 1, 0x9E, true, true, 1, 1, 7, false, false},
      {"an empty last piece is a 0", "\x1b[1;m", 1, 1, 0x9E, true, true, 1, 1, 7, false, false},
      {"bold over a bright colour stays that colour", "\x1b[1m", 1, 1, 15, false, false, 1, 1, 15,
       true, false},
      {"blink over a blinking attribute keeps it", "\x1b[5m", 1, 1, 0x8F, false, false, 1, 1, 0x8F,
       false, true},
      {"ANSI colour order", "\x1b[32;45m", 1, 1, 7, false, false, 1, 1, 0x52, false, false},
      {"bold survives a new foreground", "\x1b[31m", 1, 1, 0x0C, true, false, 1, 1, 0x0C, true,
       false},
      {"underline is red", "\x1b[4mX", 1, 1, 7, false, false, 2, 1, 4, false, false, "X", 4},
      {"reverse", "\x1b[7m", 1, 1, 0x1E, true, true, 1, 1, 0x70, false, false},
      {"hidden", "\x1b[8m", 1, 1, 0x1E, true, false, 1, 1, 0, false, false},
      {"values outside the table", "\x1b[2;3;38;49m", 1, 1, 0x1E, false, false, 1, 1, 0x1E, false,
       false},
      {"values modulo 256", "\x1b[300m", 1, 1, 7, false, false, 1, 1, 0x17, false, false},
      {"row and column", "\x1b[5;10H", 1, 1, 7, false, false, 10, 5, 7, false, false},
      {"row alone", "\x1b[5H", 9, 9, 7, false, false, 1, 5, 7, false, false},
      {"column alone", "\x1b[;10H", 9, 9, 7, false, false, 10, 1, 7, false, false},
      {"home", "\x1b[H", 9, 9, 7, false, false, 1, 1, 7, false, false},
      {"f as H", "\x1b[0;5f", 9, 9, 7, false, false, 5, 1, 7, false, false},
      {"column 0 stays", "\x1b[5;0H", 9, 9, 7, false, false, 9, 9, 7, false, false},
      {"below the window stays", "\x1b[24;1H", 9, 9, 7, false, false, 9, 9, 7, false, false},
      {"past column 80 stays", "\x1b[2;81H", 9, 9, 7, false, false, 9, 9, 7, false, false},
      {"right to the edge", "\x1b[3C", 79, 3, 7, false, false, 80, 3, 7, false, false},
      {"up to the top", "\x1b[99A", 5, 5, 7, false, false, 5, 1, 7, false, false},
      {"down past the window stays", "\x1b[99B", 5, 5, 7, false, false, 5, 5, 7, false, false},
      {"down two", "\x1b[2B", 5, 5, 7, false, false, 5, 7, 7, false, false},
      {"left by 1 when 0", "\x1b[0D", 5, 5, 7, false, false, 4, 5, 7, false, false},
      {"left by 1 when missing", "\x1b[D", 5, 5, 7, false, false, 4, 5, 7, false, false},
      {"save and restore", "\x1b[sAB\x1b[u", 10, 4, 7, false, false, 10, 4, 7, false, false, "AB",
       7},
      {"a request swallows up to the next final letter", "AB\x1b[6nHello", 1, 1, 7, false, false, 7,
       1, 7, false, false, "ABello ", 7},
      {"an ESC without [ is text", "\x1bX", 1, 1, 7, false, false, 3, 1, 7, false, false, "\x1bX",
       7},
      {"a last ESC is text", "A\x1b", 1, 1, 7, false, false, 3, 1, 7, false, false, "A\x1b", 7},
      {"a sequence cut by the line's end is text", "\x1b[1;3", 1, 1, 7, false, false, 6, 1, 7,
       false, false, "\x1b[1;3", 7},
  };
  for (const Case& c : cases) Check(*this, c, OutAnsiLine);
}

TEST_F(RenderTest, AnsiClearsTheWindowAndTheLineInTheCurrentColour) {
  Open({.emulation = kAnsi});
  io.screen.Write("abcdef");
  io.screen.SetCursor(3, 1);
  // Bold turns 7 into 15 and 44 adds the blue background, so the cells from column 3 to 80 are
  // blanked in 0x1F. The cursor does not move.
  OutAnsiLine(io, "\x1b[1;44m\x1b[K", 0);
  EXPECT_EQ(Cells(1, 1, 6), "ab    ");
  EXPECT_EQ(io.screen.At(80, 1).attr, 0x1F);
  EXPECT_EQ(io.screen.CursorColumn(), 3);

  io.screen.SetCursor(5, 9);
  // The reset drops bold, so red is plain 4. The clear fills the whole window, rows 1 to 23, from
  // wherever the cursor stood and then takes it home.
  OutAnsiLine(io, "\x1b[0;31m\x1b[2J", 0);
  EXPECT_EQ(io.screen.At(1, 1), (Cell{' ', 4}));
  EXPECT_EQ(io.screen.At(80, 23), (Cell{' ', 4}));
  EXPECT_EQ(io.screen.At(1, 25).attr, io.settings.StatusBarColor);  // outside the window
  EXPECT_EQ(io.screen.CursorColumn(), 1);
  EXPECT_EQ(io.screen.CursorRow(), 1);
}

TEST_F(RenderTest, ColoursRunOnAcrossLinesAndLineEndsGoToBoth) {
  Open({.emulation = kAnsi});
  // The two line ends take the cursor from row 1 to row 3, and the bold red, 4 + 8 = 12, is still
  // in force for the X sent by the next call.
  OutAnsiLine(io, "\x1b[1;31m", 2);
  EXPECT_EQ(host.line.sent, "\x1b[1;31m\r\n\r\n");
  EXPECT_EQ(io.screen.CursorRow(), 3);
  OutAnsiLine(io, "X", 0);
  EXPECT_EQ(io.screen.At(1, 3), (Cell{'X', 12}));
  // SetColor leaves BoldOn alone, so a later plain foreground is still bright.
  SetColor(io, 2);
  // Blue is 1 and the bright bit adds 8, hence 9.
  OutAnsiLine(io, "\x1b[34mY", 0);
  EXPECT_EQ(io.screen.At(2, 3), (Cell{'Y', 9}));
}

TEST_F(RenderTest, AvatarCodesActOnTheLocalScreenAndReachTheCallerUnchanged) {
  Open({.emulation = kAvatar});
  using namespace std::string_view_literals;
  // The repeat count is a raw byte, \x28 being 40. `shown` is a view, so this string has to
  // outlive the table.
  const std::string dashes(40, '-');
  // The sv suffix keeps NUL bytes: "\x19-\x00"sv is three bytes long, where a plain literal would
  // lose its count of 0. Place takes the row before the column, so \x0c\x28 is row 12, column 40,
  // and \x18 is row 24, just below the window. The attribute code sets 0x9E whole, blink bit
  // included, yet leaves BlinkOn false; the blink code sets both.
  const Case cases[] = {
      {"repeat", "\x19-\x28"sv, 1, 2, 7, false, false, 41, 2, 7, false, false, dashes, 7},
      {"repeat nothing", "\x19-\x00"sv, 1, 2, 7, false, false, 1, 2, 7, false, false},
      {"place", "\x16\x08\x0c\x28"sv, 1, 2, 7, false, false, 40, 12, 7, false, false},
      {"place outside the window", "\x16\x08\x18\x01"sv, 1, 2, 7, false, false, 1, 2, 7, false,
       false},
      {"attribute", "\x16\x01\x9eX"sv, 1, 1, 7, false, false, 2, 1, 0x9E, false, false, "X", 0x9E},
      {"blink", "\x16\x02"sv, 1, 1, 0x1E, false, false, 1, 1, 0x9E, false, true},
      {"blink once only", "\x16\x02"sv, 1, 1, 0x9E, false, true, 1, 1, 0x9E, false, true},
      {"up", "\x16\x03"sv, 5, 5, 7, false, false, 5, 4, 7, false, false},
      {"down", "\x16\x04"sv, 5, 5, 7, false, false, 5, 6, 7, false, false},
      {"left", "\x16\x05"sv, 5, 5, 7, false, false, 4, 5, 7, false, false},
      {"right", "\x16\x06"sv, 5, 5, 7, false, false, 6, 5, 7, false, false},
      {"left at the edge", "\x16\x05"sv, 1, 5, 7, false, false, 1, 5, 7, false, false},
      {"an unknown code is text", "\x16Z"sv, 1, 1, 7, false, false, 3, 1, 7, false, false, "\x16Z",
       7},
      {"a last ^V is text", "A\x16"sv, 1, 1, 7, false, false, 3, 1, 7, false, false, "A\x16", 7},
      {"an attribute cut off is text", "\x16\x01"sv, 1, 1, 7, false, false, 3, 1, 7, false, false,
       "\x16\x01", 7},
      {"a repeat cut off is text", "\x19Z"sv, 1, 1, 7, false, false, 3, 1, 7, false, false, "\x19Z",
       7},
      {"ANSI is text", "\x1b[2J"sv, 1, 1, 7, false, false, 5, 1, 7, false, false, "\x1b[2J", 7},
  };
  for (const Case& c : cases) Check(*this, c, OutAvatarLine);
}

TEST_F(RenderTest, AvatarFormFeedClearsInCyanAndClearsToTheLineEnd) {
  Open({.emulation = kAvatar});
  // A colour other than cyan, so that the 3 found afterwards can only come from the form feed.
  io.screen.attribute = 0x1E;
  OutAvatarLine(io, "abc\x0c", 0);
  EXPECT_EQ(io.screen.At(1, 1), (Cell{' ', 3}));
  EXPECT_EQ(io.screen.attribute, 3);
  EXPECT_EQ(io.screen.CursorRow(), 1);
  // The place code goes back to row 1, column 3, and the code after it blanks from there, leaving
  // "ab".
  OutAvatarLine(io, "abcdef\x16\x08\x01\x03\x16\x07", 0);
  EXPECT_EQ(Cells(1, 1, 6), "ab    ");
}

TEST_F(RenderTest, ALineInTheWrongCodeSetIsRefusedWhole) {
  struct {
    uint8_t emulation;
    void (*out)(Layer&, std::string_view, int);
  } cases[] = {{kPlain, OutAnsiLine},
               {kAvatar, OutAnsiLine},
               {kPlain, OutAvatarLine},
               {kAnsi, OutAvatarLine}};
  for (const auto& c : cases) {
    // The emulation is part of what the link is opened with, so each pair gets a run of its own.
    TestRun layer_run;
    FakeHost& other = layer_run.host;
    Layer& layer = layer_run.io;
    layer_run.config.info.Emulation = c.emulation;
    layer_run.config.info.BaudRate = 2400;
    OpenLink(layer, layer_run.config, 0);
    other.line.sent.clear();
    // One line end is asked for as well: the cursor staying in row 1 shows that it was refused
    // along with the text.
    c.out(layer, "abc", 1);
    EXPECT_EQ(layer.state.LastError, kWrongEmulation);
    EXPECT_TRUE(other.line.sent.empty());
    EXPECT_EQ(layer.screen.RowText(1), std::string(80, ' '));
    EXPECT_EQ(layer.screen.CursorRow(), 1);
  }
}

TEST_F(RenderTest, WithoutLocalEchoOnlyTheCallerGetsTheLine) {
  Open({.emulation = kAnsi});
  // Changed after the link is open and still obeyed, as the settings are read at each call.
  config.settings.LocalEcho = false;
  OutAnsiLine(io, "\x1b[1;31mX", 1);
  EXPECT_EQ(host.line.sent, "\x1b[1;31mX\r\n");
  EXPECT_EQ(io.screen.RowText(1), std::string(80, ' '));
  // The interpreter is not run at all without echo, so the codes leave the local colour alone too.
  EXPECT_EQ(io.screen.attribute, 7);
}

TEST_F(RenderTest, ARemoteBellRingsOnlyForTheCaller) {
  Open({.emulation = kAnsi});  // a remote link turns the local bell off
  OutAnsiLine(io, "\a", 0);
  EXPECT_EQ(io.screen.bells(), 0);
  EXPECT_EQ(host.line.sent, "\a");
  // Inside text and between codes it is left out of the local screen alone.
  OutAnsiLine(io, "A\aB\x1b[1m\a\aC", 0);
  EXPECT_EQ(io.screen.bells(), 0);
  EXPECT_EQ(Cells(1, 1, 4), "ABC ");
  EXPECT_EQ(io.screen.CursorColumn(), 4);
}

TEST_F(RenderTest, MoveCursorKnowsFourLettersInEitherCase) {
  Open({.emulation = kAnsi});
  io.screen.SetCursor(10, 10);
  MoveCursor(io.screen, io.state, 3, 'l');
  MoveCursor(io.screen, io.state, 2, 'u');
  EXPECT_EQ(io.screen.CursorColumn(), 7);
  EXPECT_EQ(io.screen.CursorRow(), 8);
  // 200 is above the range of a signed byte, so this also shows that a large count still moves
  // right before it is clamped to column 80.
  MoveCursor(io.screen, io.state, 200, 'R');
  EXPECT_EQ(io.screen.CursorColumn(), 80);
  // An unknown letter sets the error and moves nothing.
  MoveCursor(io.screen, io.state, 1, 'x');
  EXPECT_EQ(io.state.LastError, kBadDirection);
  EXPECT_EQ(io.screen.CursorColumn(), 80);
  EXPECT_EQ(io.screen.CursorRow(), 8);
}

TEST_F(RenderTest, BeforeOpenLinkNothingIsWritten) {
  // Open has not been called here. The ready check runs before the emulation check, so the error
  // is kNotOpen and not kWrongEmulation.
  OutAnsiLine(io, "abc", 1);
  EXPECT_EQ(io.state.LastError, kNotOpen);
  EXPECT_EQ(io.screen.RowText(1), std::string(80, ' '));
}

}  // namespace
}  // namespace zorpy
