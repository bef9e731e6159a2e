/*
 * Feeds whole key sequences to InputLine and compares both the returned line and the exact bytes
 * echoed to the caller. The fixture opens a plain link once per test and empties the sent bytes,
 * leaving only the echo to compare. Most editing rules sit in one table whose cases share a layer;
 * separate tests cover the local screen, the sysop's keyboard, a stopped door and a UTF-8 caller.
 */
#include "io/line_input.h"

#include <gtest/gtest.h>

#include "io/key_input.h"
#include "io/open_link.h"
#include "testing/test_run.h"

namespace zorpy {
namespace {

// The echo of erasing one character.
std::string Erased(int n) {
  return std::string(n, '\b') + std::string(n, ' ') + std::string(n, '\b');
}

// Erasing one character at a time sends different bytes from erasing them together: RubOut(2) is
// BS, space, BS twice over, while Erased(2) is two of each in turn. The cases use this to tell ^Y
// from ^X.
std::string RubOut(int n) {
  std::string bytes;
  for (int i = 0; i < n; ++i) bytes += Erased(1);
  return bytes;
}

struct LineInputTest : ::testing::Test, TestRun {
  LineInputTest() {
    config.info.BaudRate =
        2400;  // a caller, plain emulation: the echo is sent as is
    config.info.TimeLeft = 3600;
    OpenLink(io, config, 0);
    // Drops whatever opening the link sent, which would otherwise stand in front of the first
    // echo.
    host.line.sent.clear();
  }

};

// In the case that edits at a maximum of 3, "abc" fills the line, BS makes room for "d", and ^Y
// finds no space in "abd" and rubs out all three. Then "xy" is erased in one go by ^X, and "z" is
// left.
TEST_F(LineInputTest, KeysEditTheLineAndEchoAsTheyShould) {
  const std::string forty(40, 'x');
  struct Case {
    const char* what;
    std::string keys;
    int16_t maximum;
    bool upper_case;
    std::string line, echo;
    uint8_t echo_char = 0;
    // A text longer than the maximum is not cut to it: "abcdef" with a maximum of 3 ignores "g",
    // loses "f" to BS and is still full at 5, so only editing keys and Enter count.
    std::string pre_typed = "";
  } cases[] = {
      {"plain text", "Hi there!\r", 76, false, "Hi there!", "Hi there!"},
      {"Enter alone", "\r", 76, false, "", ""},
      {"spaces only", "   \r", 76, false, "   ", "   "},
      {"BS", "ab\bc\r", 76, false, "ac", "ab" + Erased(1) + "c"},
      {"BS on an empty line", "\b\bx\r", 76, false, "x", "x"},
      {"TAB with 3 places left", "ab\t\r", 5, false, "ab   ", "ab   "},
      {"TAB with 20 places left", "\t\r", 20, false, "     ", "     "},
      {"^X on 40 characters", forty + "\x18ok\r", 76, false, "ok",
       forty + Erased(40) + "ok"},
      {"^X on an empty line", "\x18\r", 76, false, "", ""},
      {"^Y on HELLO WORLD", "HELLO WORLD\x19\r", 76, false, "HELLO",
       "HELLO WORLD" + RubOut(6)},
      {"^Y on HELLO and a space", "HELLO \x19\r", 76, false, "HELLO",
       "HELLO " + RubOut(1)},
      {"^Y on HELLO", "HELLO\x19\r", 76, false, "", "HELLO" + RubOut(5)},
      {"the maximum ignores letters and TAB", "abcd\te\r", 3, false, "abc",
       "abc"},
      {"BS, ^Y and ^X work at the maximum", "abc\bd\x19xy\x18z\r", 3, false,
       "z", "abc" + Erased(1) + "d" + RubOut(3) + "xy" + Erased(2) + "z"},
      {"upper-casing", "q1!z\r", 2, true, "Q1", "Q1"},
      {"case kept without the flag", "qZ\r", 76, false, "qZ", "qZ"},
      {"bytes outside InputChars", "a\x80\xfe\x1b\x01" "b\r", 76, false, "ab", "ab"},
      {"DEL is Backspace", "ab\x7f" "c\x7f\x7f\x7f" "d\r", 76, false, "d",
       "ab" + Erased(1) + "c" + RubOut(2) + "d"},
      {"DEL works at the maximum", "abc\x7f" "d\r", 3, false, "abd", "abc" + Erased(1) + "d"},
      {"cursor and function keys change nothing",
       "ab\x1b[D\x1b[C\x1b[A\x1b[B\x1b[H\x1b[F\x1bOH\x1bOF\x1bOP\x1b[11~\x1b[1;5D"
       "c\r",
       76, false, "abc", "abc"},
      {"telnet commands mid-line change nothing", "a\xff\xf1\xff\xfd\x01\xff\xfa\x18\x01\xff\xf0" "b\r",
       76, false, "ab", "ab"},
      {"EchoChar", "abc\t\r", 76, false, "abc     ", "***     ", '*'},
      {"PreTyped is taken but not shown", "x\r", 76, false, "prex", "x", 0,
       "pre"},
      {"PreTyped longer than the maximum is full", "g\b\r", 3, false, "abcde",
       Erased(1), 0, "abcdef"},
      {"80 bytes kept, the rest echoed", std::string(85, 'y') + "\r", 90, false,
       std::string(80, 'y'), std::string(85, 'y')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    host.line.sent.clear();
    // Both fields are set for every case, because the layer is shared and an earlier case's mask
    // would carry over.
    io.line_input.EchoChar = c.echo_char;
    io.line_input.PreTyped = c.pre_typed;
    host.line.Send(c.keys);
    EXPECT_EQ(InputLine(io, c.maximum, c.upper_case), c.line);
    EXPECT_EQ(host.line.sent, c.echo);
    EXPECT_EQ(io.line_input.PreTyped, "");
    // A key left unread would be taken as the first key of the next case.
    EXPECT_FALSE(KeyWaiting(io)) << "keys left over";
  }
}

TEST_F(LineInputTest, TheEchoShowsOnTheLocalScreenToo) {
  io.line_input.EchoChar = '*';
  host.line.Send("abc\r");
  EXPECT_EQ(InputLine(io, 76, false), "abc");
  EXPECT_EQ(io.screen.RowText(1).substr(0, 4), "*** ");
  // Three masked characters from column 1 leave the cursor in column 4.
  EXPECT_EQ(io.screen.CursorColumn(), 4);
}

// Each cursor key arrives as a zero byte and then a letter, K, M or H here. Those letters are
// printable, so they would be typed into the word if the pair were not taken as one key.
TEST_F(LineInputTest, TheSysopsCursorKeysTypeNothingOnEitherScreen) {
  // "wrx", two Backspaces, Left, Right, Up, "orld!", on the sysop's keyboard.
  host.console.Type(std::string("wrx\b\b\0K\0M\0Horld!\r", 18));
  EXPECT_EQ(InputLine(io, 76, false), "world!");
  // After the two Backspaces only "w" is left, and "orld!" completes it; the cursor keys add
  // nothing to the echo.
  EXPECT_EQ(host.line.sent, "wrx" + RubOut(2) + "orld!");
  EXPECT_EQ(io.screen.RowText(1).substr(0, 7), "world! ");
  EXPECT_EQ(io.screen.CursorColumn(), 7);
}

TEST_F(LineInputTest, NothingIsReadWhileTheDoorIsNotRunning) {
  io.state.Running = false;
  io.line_input.PreTyped = "kept";
  host.line.Send("abc\r");
  // PreTyped is taken over before the loop looks at Running, so it comes back even though no key
  // is read.
  EXPECT_EQ(InputLine(io, 76, false), "kept");
  EXPECT_TRUE(host.line.sent.empty());

  TestRun fresh;  // before OpenLink
  Layer& closed = fresh.io;
  fresh.host.console.Type("abc\r");
  EXPECT_EQ(InputLine(closed, 76, false), "");
}

TEST_F(LineInputTest, EraseCharsSendsBackspacesSpacesAndBackspacesAtOnce) {
  EraseChars(io, 3);
  EXPECT_EQ(host.line.sent, "\b\b\b   \b\b\b");
  host.line.sent.clear();
  // A count of zero must send no bytes at all, as when ^X is pressed on an empty line.
  EraseChars(io, 0);
  EXPECT_EQ(host.line.sent, "");
}

// The accented letter becomes the key 0x82 and the euro sign, which has no place in the code page,
// 0xe2. Neither is among the default InputChars, so both are dropped, while the space between them
// is kept.
TEST_F(LineInputTest, AUtf8CallersAccentedLetterIsIgnoredWithoutAnEcho) {
  config.settings.Charset = CallerCharset::kUtf8;
  host.line.Send("Caf\xc3\xa9 \xe2\x82\xac!\r");
  EXPECT_EQ(InputLine(io, 40, false), "Caf !");
  EXPECT_EQ(host.line.sent, "Caf !") << "nothing for the two characters";
}

}  // namespace
}  // namespace zorpy
