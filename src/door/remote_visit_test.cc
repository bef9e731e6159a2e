// A whole visit of a caller on the line, in-process on virtual time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <string>
#include <vector>

#include "door/door.h"
#include "io/wait.h"
#include "testing/fake_host.h"
#include "testing/test_caller.h"
#include "wall/one_liner_entry.h"

namespace zorpy {
namespace {

constexpr std::string_view kCursorRequest = "\x1b[6n\b\b\b\b";

struct RemoteVisitTest : ::testing::Test {
  // The board says the caller has ANSI; the door asks the terminal itself.
  void SetUp() override {
    host.dir.Write("DORINFO1.DEF",
                   "THE DEMO BOARD\r\nJOHN\r\nSYSOP\r\nCOM1\r\n2400\r\n0\r\nJANE\r\nDOE\r\n"
                   "SPRINGFIELD\r\n1\r\n100\r\n60\r\n");
  }
  // The caller presses `key` every two seconds from `from_ms` on, as one
  // answering each prompt of the visit, until the door has quit.
  void KeepPressing(std::string_view key, int64_t from_ms) {
    for (int i = 0; i < 60; ++i) host.line.SendAt(from_ms + i * 2000, key);
  }

  FakeHost host;
};

TEST_F(RemoteVisitTest, AnAnsiCallerIsAskedFirstThenQuitsWithTheLineUp) {
  // The terminal answers the request just after the line's one-second wake.
  host.line.SendAt(1010, "\x1b[12;40R");
  KeepPressing("q", 5000);
  EXPECT_EQ(RunDoor(host.env()), 0);
  const std::string& sent = host.line.sent;
  EXPECT_TRUE(sent.starts_with(std::string(kCursorRequest) +
                              "\x1b[2J\x1b[H\x1b[1;32;40mANSi Detected!\r\n"))
      << ::testing::PrintToString(sent.substr(0, 40));
  EXPECT_NE(sent.find("Your Selection, ZoRpYbOy : "), std::string::npos);
  EXPECT_TRUE(host.line.dtr);
  ASSERT_GE(host.line.events.size(), 3u);
  EXPECT_EQ(host.line.events.front(), "init");
  EXPECT_EQ(std::vector<std::string>(host.line.events.end() - 2, host.line.events.end()),
            (std::vector<std::string>{"drain", "release"}));
  for (const std::string& event : host.line.events) EXPECT_NE(event, "dtr 0");
  EXPECT_NE(host.dir.Read("ZORPY1.LOG").find("Fired Up by Jane Doe at 2400 BPS"),
            std::string::npos);
}

TEST_F(RemoteVisitTest, ACallerWhoseTerminalDoesNotAnswerGetsPlainText) {
  KeepPressing("q", 5000);
  EXPECT_EQ(RunDoor(host.env()), 0);
  const std::string& sent = host.line.sent;
  std::string banner = std::string(kCursorRequest) + "\x1b[2J\x1b[HANSi NOT Detected!\r\n";
  EXPECT_TRUE(sent.starts_with(banner)) << ::testing::PrintToString(sent.substr(0, 40));
  EXPECT_EQ(sent.find("\x1b[", banner.size()), std::string::npos)
      << "no ANSI codes after the banner";
  EXPECT_NE(sent.find("Your Selection, ZoRpYbOy : "), std::string::npos);
}

TEST_F(RemoteVisitTest, TheStatusLineShowsTheEmulationTheDetectionFound) {
  struct Case {
    bool answers;
    std::string_view tag;
  } cases[] = {{true, "Ansi"}, {false, "Mono"}};
  for (const Case& c : cases) {
    FakeHost visit;
    // The board says AVATAR, as some write for every ANSI caller.
    visit.dir.Write("DORINFO1.DEF",
                    "B\r\nJOHN\r\nSYSOP\r\nCOM1\r\n2400\r\n0\r\nJANE\r\nDOE\r\nX\r\n2\r\n"
                    "100\r\n60\r\n");
    if (c.answers) visit.line.SendAt(1010, "\x1b[12;40R");
    for (int i = 0; i < 30; ++i) visit.line.SendAt(5000 + i * 2000, "q");
    visit.console.keep_screens = true;
    EXPECT_EQ(RunDoor(visit.env()), 0);
    std::vector<std::string> tags;  // the tag shown on row 25, each time it changed
    for (size_t i = 0; i < visit.console.screens.size(); ++i) {
      std::string tag = visit.console.ScreenRowText(i, 25).substr(54, 4);
      if (tag != "    " && (tags.empty() || tags.back() != tag)) tags.push_back(tag);
    }
    EXPECT_EQ(tags, (std::vector<std::string>{"Avt0", std::string(c.tag)})) << c.tag;
  }
}

TEST_F(RemoteVisitTest, ACarrierDropWhileTheDoorWaitsEndsTheVisitWithoutTheDriver) {
  host.line.SendAt(1010, "\x1b[12;40R");
  host.line.DropCarrierAt(60000);
  host.console.keep_screens = true;
  EXPECT_EQ(RunDoor(host.env()), 0);
  EXPECT_TRUE(host.console.EverShowed("* Lost Carrier!"));
  // The purge is the title screen's, which throws away keys typed ahead.
  EXPECT_EQ(host.line.events, (std::vector<std::string>{"init", "purge"}))
      << "no drain or release on a dead line";
}

// The log's last lines, their times as ##:##.
std::vector<std::string> LastLogLines(const FakeHost& visit, size_t count) {
  std::vector<std::string> lines = UntimedLines(visit.dir.Read("ZORPY1.LOG"));
  if (!lines.empty() && lines.back().empty()) lines.pop_back();
  if (lines.size() > count) lines.erase(lines.begin(), lines.end() - static_cast<long>(count));
  return lines;
}

// A caller that answers the ANSI request, then each prompt of a W two
// seconds apart, up to "Saving..." and no further.
void WriteUpToSaving(FakeHost& visit) {
  visit.line.SendAt(1010, "\x1b[12;40R");
  const char* keys[] = {" ", "w", "7\r", "Hello, wall!\r", "y", "n", "n"};
  for (size_t i = 0; i < std::size(keys); ++i)
    visit.line.SendAt(5000 + static_cast<int64_t>(i) * 2000, keys[i]);
}

const std::string kSaveLines[] = {"##:## - Jane Doe has Written a New ZoRpY/*/oNE \bliNEr..",
                                  "Hello, wall!"};

TEST_F(RemoteVisitTest, AnEndingAtTheKeyAfterSavingLogsTheSaveThenHowTheVisitEnded) {
  const struct {
    const char* what;
    int minutes;        // the drop file's time left
    int64_t hang_up_ms;   // 0: none
    std::string ending;
  } cases[] = {
      {"a hang-up", 60, 30000, "##:## - Jane Doe Lost Carrier.."},
      {"the time limit", 1, 0, "##:## - Jane Doe has Exceeded the Daily Time Limit.."},
      {"the idle limit", 60, 0, "##:## - Jane Doe was Timed Out for Keyboard Inactivity.."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FakeHost visit;
    visit.dir.Write("DORINFO1.DEF", DropFile({.minutes = c.minutes}));
    WriteUpToSaving(visit);
    if (c.hang_up_ms) visit.line.DropCarrierAt(c.hang_up_ms);
    EXPECT_EQ(RunDoor(visit.env()), 0);
    EXPECT_EQ(visit.dir.Read("ZORPY1.DAT"),
              DatFileBytes(OneLinerEntry{"Jane Doe", "Hello, wall!", 7, "\x1b[0m", false}));
    EXPECT_EQ(LastLogLines(visit, 3),
              (std::vector<std::string>{kSaveLines[0], kSaveLines[1], c.ending}));
  }
}

TEST_F(RemoteVisitTest, TheLogSaysHowAVisitEndedWhenNeitherQNorLEndedIt) {
  const struct {
    const char* what;
    int minutes;
    bool hang_up;
    bool menu_fails;
    std::string ending;
  } cases[] = {
      {"a hang-up", 60, true, false, "##:## - Jane Doe Lost Carrier.."},
      {"the time limit", 1, false, false,
       "##:## - Jane Doe has Exceeded the Daily Time Limit.."},
      {"the idle limit", 60, false, false,
       "##:## - Jane Doe was Timed Out for Keyboard Inactivity.."},
      {"a failed file", 60, false, true,
       "##:## - FILE ERROR! * Error ### reading ZORMENU.ANS: Input/output error - Program "
       "Aborted!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FakeHost visit;
    visit.dir.Write("DORINFO1.DEF", DropFile({.minutes = c.minutes}));
    visit.line.SendAt(1010, "\x1b[12;40R");
    visit.line.SendAt(5000, " ");  // the title's key; then the menu waits
    if (c.hang_up) visit.line.DropCarrierAt(20000);
    if (c.menu_fails) {
      visit.dir.Write("ZORMENU.ANS", "the sysop's own menu\r\n");
      visit.files.Fail(FileCall::kRead, "ZORMENU.ANS", EIO);
    }
    EXPECT_EQ(RunDoor(visit.env()), c.menu_fails ? 100 : 0);
    EXPECT_EQ(LastLogLines(visit, 1), std::vector<std::string>{c.ending});
    EXPECT_TRUE(visit.line.sent.ends_with(c.hang_up ? "ZoRpYbOy : " : "\x1b[0m"))
        << "the colours reset, where the line is still the caller's";
  }
}

TEST_F(RemoteVisitTest, ShortPausesCutEachFixedPauseToAQuarterOfASecond) {
  // The keys after the title's: a wrong key ("Huh?"), then quit or log off.
  const struct {
    const char* what;
    std::vector<std::string_view> keys;
    std::vector<int> pauses;  // as the door makes them by default
  } visits[] = {
      // The driver's wake, the verdict, "Huh?", "Now Returning to", the exit.
      {"quit", {" ", "x", "q", " "}, {1000, 1000, 1000, 1200, 500}},
      // The same up to "Bye.. [Click!]", the log-off's farewell, the exit.
      {"log-off", {" ", "x", "l", "y", " "}, {1000, 1000, 1000, 1000, 2500, 500}},
  };
  for (const auto& visit : visits) {
    for (bool short_pauses : {false, true}) {
      SCOPED_TRACE(std::string(visit.what) + (short_pauses ? ", short pauses" : ""));
      FakeHost other;
      other.dir.Write("DORINFO1.DEF", host.dir.Read("DORINFO1.DEF"));
      other.line.SendAt(1010, "\x1b[12;40R");
      for (size_t i = 0; i < visit.keys.size(); ++i)
        other.line.SendAt(5000 + static_cast<int64_t>(i) * 3000, visit.keys[i]);
      EXPECT_EQ(RunDoor(other.env(), CallerCharset::kCp437, 0, short_pauses), 0);
      std::vector<int> expected = visit.pauses;
      if (short_pauses)
        for (int& ms : expected) ms = std::min(ms, 250);
      EXPECT_EQ(other.clock.sleeps(), expected);
      EXPECT_NE(other.line.sent.find("Huh?"), std::string::npos);
    }
  }
}

TEST(ShortPausesTest, OnlyShortAsksForThem) {
  EXPECT_TRUE(ParseShortPauses("short"));
  for (std::string_view other : {"", "SHORT", "short ", "long", "0", "1"})
    EXPECT_FALSE(ParseShortPauses(other)) << other;
}

}  // namespace
}  // namespace zorpy
