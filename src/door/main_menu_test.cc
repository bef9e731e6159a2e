/*
 * Runs the whole door through RunDoor against a fake host and judges the menu loop from outside:
 * by the text the console showed, the bytes sent on the line, the log and the virtual clock. The
 * drop file and the timed keys must be in place before the run, since RunDoor returns only when
 * the visit is over. Local visits are checked on the console, those at 2400 on the bytes sent.
 */
#include "door/main_menu.h"

#include <gtest/gtest.h>

#include "door/door.h"
#include "testing/fake_host.h"

namespace zorpy {
namespace {

std::string Lines(std::initializer_list<std::string_view> lines) {
  std::string text;
  for (std::string_view line : lines) (text += line) += "\r\n";
  return text;
}

// Whole visits, with keys typed on the sysop's keyboard ten seconds apart,
// after the title has thrown away what was typed ahead of it, so that every
// screen waits and is shown; then a key for the quit screen, and a last "q"
// much later ends a visit whose loop is still waiting.
struct MenuLoopTest : ::testing::Test {
  // The rate is the fifth line and the emulation the tenth; a rate of "0" makes the visit local.
  void DropFile(std::string_view rate, std::string_view emulation) {
    host.dir.Write("DORINFO1.DEF", Lines({"THE DEMO BOARD", "JOHN", "SYSOP", "COM1", rate, "0",
                                          "JANE", "DOE", "SPRINGFIELD", emulation, "100", "60"}));
  }
  // With keys " q" the presses fall at 10 s, 20 s and, for the added space, 30 s. More than four
  // keys would push that space to 60 s or later, no longer ahead of the last "q".
  int Visit(std::string_view keys) {
    host.console.keep_screens = true;
    TypeApart(host, std::string(keys) + " ");
    host.console.TypeAt(kLateMs, "q");
    return RunDoor(host.env());
  }
  static void TypeApart(FakeHost& on, std::string_view keys) {
    for (size_t i = 0; i < keys.size(); ++i)
      on.console.TypeAt(10000 * static_cast<int64_t>(i + 1), keys.substr(i, 1));
  }
  // A clock still below 60 s means the visit ended without the late "q".
  bool EndedEarly() const { return host.clock.now_ms() < kLateMs; }

  static constexpr int64_t kLateMs = 60000;
  bool Showed(std::string_view text) { return host.console.EverShowed(text); }

  FakeHost host;
};

TEST_F(MenuLoopTest, TheTitleComesBeforeTheBuiltInMenu) {
  DropFile("0", "1");
  EXPECT_EQ(Visit(" q"), 0);
  EXPECT_TRUE(Showed("[Press Any Key to Continue]: "));
  // The literal is split after \xfa because the "ea" that follows would be read as more hex digits
  // of the escape.
  EXPECT_TRUE(
      Showed("<R>\xfa"
             "ead the Current ZoRpY oNE"));
  EXPECT_TRUE(Showed("Your Selection, ZoRpYbOy : "));
  EXPECT_TRUE(EndedEarly());
}

TEST_F(MenuLoopTest, AMenuFileTakesThePlaceOfTheBuiltInMenu) {
  struct Case {
    std::string_view emulation, name, bytes, shown;
  } cases[] = {
      {"1", "ZORMENU.ANS", "\x1b[1;33mThe Sysop's Own Menu\r\n", "The Sysop's Own Menu"},
      {"1", "zormenu.asc", "The Plain Own Menu\r\n", "The Plain Own Menu"},
      {"0", "ZORMENU.MSG", "The Last Resort Menu\r\n", "The Last Resort Menu"},
  };
  for (const Case& c : cases) {
    FakeHost other;
    other.dir.Write("DORINFO1.DEF", Lines({"B", "S", "O", "COM0", "0", "0", "JANE", "DOE", "X",
                                           c.emulation, "1", "60"}));
    other.dir.Write(c.name, c.bytes);
    other.console.keep_screens = true;
    TypeApart(other, " q ");
    EXPECT_EQ(RunDoor(other.env()), 0);
    EXPECT_TRUE(other.console.EverShowed(c.shown)) << c.name;
    EXPECT_FALSE(other.console.EverShowed("ead the Current ZoRpY oNE")) << c.name;
    EXPECT_TRUE(other.console.EverShowed("ZoRpY/*/oNE v0.10")) << c.name;  // the credit line
    EXPECT_TRUE(other.console.EverShowed("Your Selection, ZoRpYbOy : ")) << c.name;
  }
}

TEST_F(MenuLoopTest, OnlyAnUpperCaseQAtTheReadersPromptEndsTheLoop) {
  DropFile("0", "1");
  // The "r" opens the reader at 20 s; the "Q" at 30 s answers its key prompt and stays in LastKey,
  // which ends the loop.
  EXPECT_EQ(Visit(" rQ"), 0);
  EXPECT_TRUE(Showed("The Current ZoRpY/*/oNE lInEr Reads..."));
  EXPECT_TRUE(Showed("* Press Any Key *"));
  EXPECT_TRUE(EndedEarly());  // the loop did not wait again
  EXPECT_NE(host.dir.Read("ZORPY1.LOG").find("21:15 - Jane Doe Read the Current Oneliner..\r\n"),
            std::string::npos);
}

TEST_F(MenuLoopTest, ALowerCaseQAtTheReadersPromptLeadsBackToTheMenu) {
  DropFile("0", "1");
  EXPECT_EQ(Visit(" rq"), 0);
  // The "q" at 30 s only leaves the reader, and the loop is still waiting when the "q" at 60 s
  // comes.
  EXPECT_FALSE(EndedEarly());
}

TEST_F(MenuLoopTest, ACallerWhoseTerminalDoesNotAnswerGetsThePlainScreens) {
  DropFile("2400", "1");  // the drop file says ANSI
  EXPECT_EQ(Visit(" q"), 0);
  const std::string& sent = host.line.sent;
  EXPECT_NE(sent.find("ANSi NOT Detected!"), std::string::npos);
  EXPECT_EQ(sent.find("\x1b[255D"), std::string::npos);
  EXPECT_NE(sent.find(std::string(23, ' ') + "\xfa<R>\xfa"
                                             "ead the Current ZoRpY oNE\r\n"),
            std::string::npos);
  // KeyPrompt changes colour between the pieces of this text, so finding it unbroken shows that no
  // colour codes went out within it.
  EXPECT_NE(sent.find(std::string(26, ' ') + "[Press Any Key to Continue]: "), std::string::npos);
}

TEST_F(MenuLoopTest, AnAnsiCallerGetsTheColouredTitleAfterTheBanner) {
  DropFile("2400", "0");
  host.line.AnswerCursorRequests(100);
  EXPECT_EQ(Visit(" q"), 0);
  const std::string& sent = host.line.sent;
  size_t banner = sent.find("ANSi Detected!"), title = sent.find("\x1b[255D\x1b[40m\x1b[2J\x1b[H");
  // Both must be found before they are compared: npos is the largest size_t, so a missing title
  // would pass as coming after the banner.
  ASSERT_NE(banner, std::string::npos);
  ASSERT_NE(title, std::string::npos);
  EXPECT_LT(banner, title);
  EXPECT_NE(sent.find("\x1b[22C\x1b[1;37;44m  OneLiner Door for RemoteAccess  \x1b[40m"),
            std::string::npos);
}

}  // namespace
}  // namespace zorpy
