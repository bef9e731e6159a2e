/*
 * Runs the door on a fake host, either through StartDoor alone, to look at the state it leaves, or
 * through RunDoor for a visit and its exit code. The checks read the log, the screen cells, the
 * sleeps and what reached the line. Every test but the last writes a drop file first, because
 * without one the start ends in the error screen. Keys carry a time on the fake clock, so that a
 * key meant for a later prompt is not there too early.
 */
#include "door/door.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "io/text.h"
#include "testing/test_run.h"

namespace zorpy {
namespace {

// The last line gets its CR LF too, so the result can be compared with a whole file.
std::string Lines(std::initializer_list<std::string_view> lines) {
  std::string text;
  for (std::string_view line : lines) (text += line) += "\r\n";
  return text;
}

// Both rules are 78 columns wide: 39 pairs of two characters, and 78 times the CP437 line
// character 196.
const std::string kStars = RepeatText("-*", 39);
const std::string kRule(78, static_cast<char>(196));

struct DoorTest : ::testing::Test, TestRun {
  // A rate of "0" makes the visit local even though a COM port is named. An emulation of "0"
  // leaves colours out. The capitals come back as "Jane Doe" and "The Demo Board".
  void DropFile(std::string_view rate, std::string_view emulation) {
    host.dir.Write("DORINFO1.DEF",
                   Lines({"THE DEMO BOARD", "JOHN", "SYSOP", "COM1", rate, "0", "JANE",
                          "DOE", "SPRINGFIELD", emulation, "100", "60"}));
  }
  // RunDoor builds a layer and a door of its own, so after this call only the host shows what
  // happened, not the fixture's io or door.
  int Run() { return RunDoor(host.env()); }
  std::string Log() { return host.dir.Read("ZORPY1.LOG"); }
  std::string Header() {
    return Lines({kStars,
                  "ZoRpY1.LOG * Activity log for ZoRpY/*/oNE v0.10 * OneLiner Door "
                  "for RemoteAccess",
                  "             This log newly created on: 12-22-2026 at 21:15..",
                  kStars, kRule});
  }

  // The clock starts at 21:15 on 22 December 2026.
};

TEST_F(DoorTest, ALocalStartShowsTheBlinkingBannerAndLogsTheLocalStartLine) {
  DropFile("0", "1");
  StartDoor(door, config);
  // The thirteenth character is a space, which shows that nothing follows the twelve of the
  // banner.
  EXPECT_EQ(io.screen.RowText(1).substr(0, 13), "LoCaL/*/MoDe ");
  EXPECT_EQ(io.screen.At(1, 1).attr, 138);
  EXPECT_EQ(io.screen.RowText(25).substr(1, 8), "Jane Doe");
  EXPECT_EQ(io.screen.RowText(25).substr(48, 5), "Local");
  // The banner's own pause is the only sleep of a local start.
  EXPECT_EQ(host.clock.sleeps(), std::vector<int>{1500});
  EXPECT_EQ(door.AuthorName, "Jane Doe");
  EXPECT_EQ(Log(),
            Header() + Lines({"ZoRpY/*/oNE  * Fired Up by Jane Doe in LoCaL mOdE at 21:15.."}));
  EXPECT_TRUE(host.line.events.empty());
}

TEST_F(DoorTest, WithoutEmulationTheLocalBannerKeepsTheCurrentColour) {
  DropFile("0", "0");
  StartDoor(door, config);
  EXPECT_EQ(io.screen.At(1, 1).attr, 7);
}

TEST_F(DoorTest, AWholeLocalVisitAnswersAWrongKeyAndQuitsWithCodeZero) {
  DropFile("0", "1");
  host.console.keep_screens = true;
  host.console.TypeAt(2000, " xq");  // after the title's purge: its key, then the menu's
  EXPECT_EQ(Run(), 0);
  EXPECT_TRUE(host.console.EverShowed(std::string(22, ' ') +
                                      "Your Selection, ZoRpYbOy : Huh?"));
  // The cells run row by row, 80 to a row, so index 24 * 80 is the first cell of row 25.
  EXPECT_EQ(host.console.screens.back()[24 * 80].ch, ' ');  // status row blanked
  EXPECT_EQ(host.console.screens.back()[24 * 80].attr, 7);
  EXPECT_TRUE(host.line.sent.empty());
}

TEST_F(DoorTest, TheSysopsCursorAndFunctionKeysAtTheMenuGetNoHuh) {
  DropFile("0", "1");
  host.console.keep_screens = true;
  host.console.TypeAt(2000, " ");  // the title's key
  // The length is given because the text starts with a zero byte and would otherwise be taken as
  // empty. Each key is two bytes, a zero and then its code.
  host.console.TypeAt(3000, std::string("\0H\0K\0;\0S", 8));  // Up, Left, F1, Delete
  host.console.TypeAt(4000, "q");
  host.console.TypeAt(5000, " ");  // the quit screen's
  EXPECT_EQ(Run(), 0);
  EXPECT_FALSE(host.console.EverShowed("Huh?"));
  EXPECT_TRUE(host.console.EverShowed("Now Returning to The Demo Board.."));
}

TEST_F(DoorTest, AnEndedLocalKeyboardEndsTheVisitLikeALostCarrier) {
  DropFile("0", "1");
  host.console.EndKeys();
  host.console.keep_screens = true;
  EXPECT_EQ(Run(), 0);
  EXPECT_TRUE(host.console.EverShowed("* Lost Carrier!"));
}

TEST_F(DoorTest, AnExistingLogIsAppendedTo) {
  DropFile("0", "1");
  host.dir.Write("zorpy1.log", "old\r\n");  // found ignoring case
  StartDoor(door, config);
  EXPECT_EQ(host.dir.Read("zorpy1.log"),
            "old\r\nZoRpY/*/oNE  * Fired Up by Jane Doe in LoCaL mOdE at 21:15..\r\n");
}

TEST_F(DoorTest, AnEmptyLogGetsItsHeader) {
  DropFile("0", "1");
  host.dir.Write("ZORPY1.LOG", "");  // its header kept out by a full disk
  StartDoor(door, config);
  EXPECT_EQ(Log(),
            Header() + Lines({"ZoRpY/*/oNE  * Fired Up by Jane Doe in LoCaL mOdE at 21:15.."}));
}

TEST_F(DoorTest, AFailedLogEndsAtOnceWithTheDosNumber) {
  // The first three fields choose which call on the log fails and with what error. The last is the
  // exit code expected: 5 for a refused open, 101 for a full disk or a file too large, 100 for
  // another write error.
  struct Case {
    FileCall call;
    int nth;
    int error;
    int code;
  } cases[] = {
      {FileCall::kOpen, 2, EACCES, 5},    // creating it
      {FileCall::kOpen, 2, EROFS, 5},
      {FileCall::kWrite, 1, ENOSPC, 101},  // its header
      {FileCall::kWrite, 2, EFBIG, 101},   // the start line
      {FileCall::kWrite, 2, EIO, 100},
  };
  for (const Case& c : cases) {
    // A new host for each case keeps an earlier failure and an earlier log out of the next one.
    FakeHost fresh;
    fresh.dir.Write("DORINFO1.DEF", Lines({"B", "S", "O", "COM0", "0", "0", "JANE",
                                           "DOE", "X", "0", "1", "60"}));
    fresh.files.Fail(c.call, "ZORPY1.LOG", c.error, c.nth);
    EXPECT_EQ(RunDoor(fresh.env()), c.code) << c.error;
    ASSERT_EQ(fresh.console.reports.size(), 1u);
    EXPECT_NE(fresh.console.reports[0].find(std::to_string(c.code)), std::string::npos);
    EXPECT_EQ(fresh.system_log.failures, fresh.console.reports) << "the sysop finds it logged";
    std::string log = fresh.dir.Exists("ZORPY1.LOG") ? fresh.dir.Read("ZORPY1.LOG") : "";
    // A failed write may leave whole lines behind or nothing, but no torn line.
    EXPECT_TRUE(log.empty() || log.ends_with("\r\n")) << "a partial line";
    EXPECT_EQ(log.find("Fired Up"), std::string::npos);
  }
}

TEST_F(DoorTest, AMissingDropFileShowsTheErrorLocallyAndLogsTheBlock) {
  host.console.keep_screens = true;
  EXPECT_EQ(Run(), 0);
  EXPECT_TRUE(host.console.EverShowed(std::string(29, ' ') + "An ERROR Has Occurred!"));
  EXPECT_TRUE(host.console.EverShowed(std::string(22, ' ') +
                                      "\xed Consult ZORPY1.LOG for details! \xed"));
  EXPECT_EQ(Log(),
            Header() +
                Lines({"                   Error Occurred on: 12-22-2026 at 21:15.",
                       "                 \xed FILE ERROR! * DORINFO1.DEF Not Found... \xed",
                       "                               Program Aborted!",
                       std::string(78, '-')}));
  EXPECT_TRUE(host.line.sent.empty());
  EXPECT_TRUE(host.line.events.empty());
  EXPECT_EQ(host.system_log.failures,
            std::vector<std::string>{"FILE ERROR! DORINFO1.DEF Not Found - Program Aborted!"});
  // Three sirens of five rounds, each two sweeps and a silence.
  EXPECT_EQ(host.speaker.settings.size(), 15u * (5261 + 2061 + 1));
}

}  // namespace
}  // namespace zorpy
