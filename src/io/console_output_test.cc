/*
 * Checks the output calls by the exact bytes that go down a recorded line and by the cursor,
 * attribute and text they leave on the local screen. Tests open a link in one emulation, make
 * their calls, then read the bytes since the last reading. Both sides are checked because they can
 * differ: a code may go to the caller alone, a colour to the screen alone. Settings changed after
 * opening count from the next call.
 */
#include "io/console_output.h"

#include <gtest/gtest.h>

#include "io/open_link.h"
#include "testing/test_run.h"

namespace zorpy {
namespace {

// A remote caller with the status line off, so that the screen is whole.
struct OutputTest : ::testing::Test, TestRun {
  // Reading empties the record, so a bare call serves to throw away bytes a test has no interest
  // in.
  std::string Sent() {
    std::string s = host.line.sent;
    host.line.sent.clear();
    return s;
  }

};

TEST_F(OutputTest, AnsiColoursSendTheShortestSequence) {
  Open({.emulation = kAnsi, .status_row = 0});
  // A starting foreground other than 14, so that the first step has a change to send.
  io.state.CurrentForeground = 7;
  struct Step {
    void (*call)(Layer&, uint8_t);
    uint8_t value;
    std::string_view sent;
    uint8_t attribute;
  } steps[] = {
      {SetColor, 14, "\x1b[1;33;40m", 14},
      {SetColor, 14, "\x1b[40m", 14},        // same foreground: left out
      {SetBackground, 1, "\x1b[44m", 30},    // yellow on blue
      {SetColor, 15, "\x1b[1;37;40m", 15},
      {SetColor, 7, "\x1b[0;40m", 7},        // light grey is the bare reset
      {SetColor, 140, "\x1b[1;31;40;5m", 140},
      {SetColor, 15, "\x1b[0;1;37;40m", 15},  // the blink is reset first
      {SetColor, 138, "\x1b[1;32;40;5m", 138},
      {SetBackground, 1, "\x1b[0;1;32;44;5m", 154},  // blink survives
  };
  // The steps share one link and their order matters, as what is sent depends on the colours left
  // by the step before. SetBackground keeps foreground and blink: after 138 (10 + 128), background
  // 1 gives 10 + 16 + 128 = 154.
  for (const Step& step : steps) {
    step.call(io, step.value);
    EXPECT_EQ(Sent(), step.sent) << int(step.value);
    EXPECT_EQ(io.screen.attribute, step.attribute) << int(step.value);
  }
}

TEST_F(OutputTest, TheFirstColourZeroSendsNoForeground) {
  Open({.emulation = kAnsi, .status_row = 0});
  // With no foreground set beforehand, 0 counts as unchanged and is left out; only the black
  // background, 40, is sent.
  SetColor(io, 0);
  EXPECT_EQ(Sent(), "\x1b[40m");
}

TEST_F(OutputTest, AvatarSendsEveryAttributeAndBlinkApart) {
  Open({.emulation = kAvatar, .status_row = 0});
  SetColor(io, 138);
  // 138 is 10 + 128: the attribute code carries 0x0a, and blink follows as a code of its own.
  EXPECT_EQ(Sent(), std::string("\x16\x01\x0a\x16\x02", 5));
  EXPECT_EQ(io.screen.attribute, 138);
  // Unlike ANSI, a repeated colour is sent in full again.
  SetColor(io, 7);
  SetColor(io, 7);
  EXPECT_EQ(Sent(), std::string("\x16\x01\x07\x16\x01\x07", 6));
  GotoXY(io, 2, 9);
  EXPECT_EQ(Sent(), std::string("\x16\x08\x09\x02", 4));
  EXPECT_EQ(io.screen.CursorColumn(), 2);
  EXPECT_EQ(io.screen.CursorRow(), 9);
}

TEST_F(OutputTest, PlainEmulationIgnoresColourAndPlaces) {
  Open({.emulation = kPlain, .status_row = 0});
  // Away from the corner, so that a cursor moved by GotoXY would show.
  io.screen.SetCursor(5, 5);
  SetColor(io, 14);
  EXPECT_EQ(io.state.LastError, kWrongEmulation);
  GotoXY(io, 2, 9);
  EXPECT_EQ(io.state.LastError, kWrongEmulation);
  EXPECT_EQ(Sent(), "");
  EXPECT_EQ(io.screen.attribute, 7);
  EXPECT_EQ(io.screen.CursorColumn(), 5);

  // With the setting off the colour reaches the local screen, but plain emulation still has no
  // code to send for it.
  config.settings.PlainIgnoresColour = false;
  SetColor(io, 14);
  EXPECT_EQ(io.screen.attribute, 14);
  EXPECT_EQ(Sent(), "");
}

TEST_F(OutputTest, ClearScreenSendsTheEmulationsCode) {
  for (auto [emulation, code] : {std::pair<uint8_t, std::string_view>{kPlain, "\f"},
                                 {kAnsi, "\x1b[2J\x1b[H"},
                                 {kAvatar, "\f"}}) {
    Open({.emulation = emulation, .status_row = 0});
    // Gives the clear something to wipe and a cursor to bring back to column 1.
    io.screen.Write("junk");
    ClearScreen(io);
    EXPECT_EQ(Sent(), code);
    EXPECT_EQ(io.screen.RowText(1), std::string(80, ' '));
    EXPECT_EQ(io.screen.CursorColumn(), 1);
  }
}

TEST_F(OutputTest, AnAnsiTextEndingInTheLastColumnPutsTheCursorOnTheNextRow) {
  const std::string row(80, '=');
  struct Case {
    const char* what;
    uint8_t emulation;
    int start_row;
    std::string text;
    std::string sent;
  } cases[] = {
      {"a full row", kAnsi, 3, row, row + "\x1b[4;1H"},
      {"a row one short", kAnsi, 3, row.substr(1), row.substr(1)},
      {"a text running on past the edge", kAnsi, 3, row + "ab", row + "ab"},
      {"a full row and its line end", kAnsi, 3, row + "\r\n", row + "\r\n"},
      {"two rows", kAnsi, 3, row + row, row + row + "\x1b[5;1H"},
      {"plain", kPlain, 3, row, row},
      {"AVATAR", kAvatar, 3, row, row},
  };
  for (const Case& c : cases) {
    Open({.emulation = c.emulation, .status_row = 0});
    // From column 1 of row 3, 80 characters bring the local cursor to row 4 and 160 to row 5,
    // hence the places sent. An ANSI terminal may hold its cursor at the edge until another byte
    // comes, so text that runs on or ends in CR LF needs no code.
    io.screen.SetCursor(1, c.start_row);
    OutText(io, c.text);
    EXPECT_EQ(Sent(), c.sent) << c.what;
  }
}

// After a display file whose local drawing was put off or left out, the local
// cursor is not the caller's: nothing is sent on its word until a clear.
TEST_F(OutputTest, AfterAnUndrawnDisplayFileTheCursorIsPutOnlyAfterAClear) {
  const std::string row(80, '=');
  Open({.emulation = kAnsi, .status_row = 0});
  io.screen.SetCursor(1, 3);
  io.state.CallerCursorUnsure = true;
  OutText(io, row);
  // Sure of the cursor, the call would have added a move to row 4, as in the test above.
  EXPECT_EQ(Sent(), row);
  ClearScreen(io);
  EXPECT_FALSE(io.state.CallerCursorUnsure);
  Sent();
  OutText(io, row);
  // The clear put both cursors at the top left, so a full row now ends on row 2.
  EXPECT_EQ(Sent(), row + "\x1b[2;1H");
}

TEST_F(OutputTest, AnsiGotoSendsRowThenColumn) {
  Open({.emulation = kAnsi, .status_row = 0});
  GotoXY(io, 2, 9);
  // GotoXY takes the column first, the ANSI code the row first.
  EXPECT_EQ(Sent(), "\x1b[9;2H");
  EXPECT_EQ(io.screen.CursorRow(), 9);
}

TEST_F(OutputTest, LinesEndInCrLfOnBothScreensAndRemoteOnlyStaysOffScreen) {
  Open({.emulation = kPlain, .status_row = 0});
  OutLine(io, "one", 2);
  EXPECT_EQ(Sent(), "one\r\n\r\n");
  EXPECT_EQ(io.screen.CursorRow(), 3);
  OutRemote(io, "two", 1);
  EXPECT_EQ(Sent(), "two\r\n");
  EXPECT_EQ(io.screen.CursorRow(), 3);
  EXPECT_TRUE(io.settings.LocalEcho);
  // A negative count gives no line ends at all.
  OutLine(io, "", -1);
  EXPECT_EQ(Sent(), "");
}

TEST_F(OutputTest, EachCallGoesWhereItsTargetSaysAndNoSettingChanges) {
  Open({.emulation = kPlain, .status_row = 0});
  struct Case {
    To to;
    std::string sent;
    std::string local;
  } cases[] = {
      {To::kBoth, "hi\r\n", "hi"},
      {To::kCaller, "hi\r\n", ""},
      {To::kSysop, "", "hi"},
  };
  for (const Case& c : cases) {
    // Each case starts from a blank screen with the cursor on row 1, so the row tells whether the
    // line end was drawn too.
    io.screen.ClearWindow();
    OutLine(io, "hi", 1, c.to);
    EXPECT_EQ(Sent(), c.sent) << static_cast<int>(c.to);
    EXPECT_EQ(io.screen.RowText(1).substr(0, 2), c.local.empty() ? "  " : c.local)
        << static_cast<int>(c.to);
    EXPECT_EQ(io.screen.CursorRow(), c.local.empty() ? 1 : 2) << static_cast<int>(c.to);
    EXPECT_TRUE(io.settings.LocalEcho && io.settings.RemoteOutput);
  }
}

TEST_F(OutputTest, TheBellRingsLocallyOnlyWithoutACaller) {
  // Opening a remote link turns the local bell off.
  Open({.emulation = kPlain, .status_row = 0});
  Say(io, "a\ab");
  EXPECT_EQ(Sent(), "a\ab");
  EXPECT_EQ(io.screen.bells(), 0);
  // The bell takes up no column: the letters stand side by side.
  EXPECT_EQ(io.screen.RowText(1).substr(0, 2), "ab");

  TestRun local_run;
  Layer& local = local_run.io;
  local_run.Open({.rate = 0, .status_row = 0, .time_left = 0});
  Say(local, "a\ab");
  EXPECT_EQ(local.screen.bells(), 1);
  EXPECT_EQ(local_run.host.line.sent, "");  // nothing goes down the line in local mode
}

TEST_F(OutputTest, NothingHappensBeforeTheLinkIsOpen) {
  // The caller's details are filled in but Open is not called, so the closed link alone is what
  // stops the output.
  config.info.BaudRate = 2400;
  config.info.Emulation = kAnsi;
  Say(io, "hello");
  SetColor(io, 14);
  ClearScreen(io);
  GotoXY(io, 3, 3);
  OutLine(io, "x", 3);
  EXPECT_EQ(io.state.LastError, kNotOpen);
  EXPECT_EQ(Sent(), "");
  EXPECT_EQ(io.screen.RowText(1), std::string(80, ' '));
  EXPECT_EQ(io.screen.CursorRow(), 1);
}

TEST_F(OutputTest, AUtf8CallerGetsTheGlyphsAsUtf8WhileTheSysopsScreenKeepsTheBytes) {
  Open({.emulation = kAnsi, .status_row = 0});
  config.settings.Charset = CallerCharset::kUtf8;
  SetColor(io, 14);
  OutLine(io, "\xc9\xcd\xbb \x82", 1);
  // Each high byte becomes the UTF-8 of its code page 437 glyph, 0xc9 as three bytes and 0x82 as
  // two; the colour code is plain ASCII and passes unchanged.
  EXPECT_EQ(Sent(), "\x1b[1;33;40m\xe2\x95\x94\xe2\x95\x90\xe2\x95\x97 \xc3\xa9\r\n");
  EXPECT_EQ(io.screen.RowText(1).substr(0, 5), "\xc9\xcd\xbb \x82");

  config.settings.Charset = CallerCharset::kCp437;
  OutText(io, "\xc9\x82");
  EXPECT_EQ(Sent(), "\xc9\x82");
}

}  // namespace
}  // namespace zorpy
