// The real binary through whole visits, as a board runs it: a scripted ANSI
// caller on a socket and on a pseudo-terminal, a plain caller that never
// answers the cursor request, the sysop's own terminal in local mode and
// beside a caller (read through a terminal emulator), and the ways a visit
// ends: log-off, quit, a lost carrier, the time limit, a missing drop file.
// Each test is one visit with the door's own pauses, so they run side by side.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "testing/test_caller.h"
#include "testing/test_door_process.h"
#include "testing/test_temp_dir.h"
#include "wall/one_liner_files.h"

namespace zorpy {
namespace {

// The byte 196 does not fit a signed char, hence the cast. Both ways of leaving from the menu,
// log-off and quit, end their log with this rule, and it also closes the log's header.
const std::string kRule(78, static_cast<char>(196));
// LogEvents drops this many lines, and the test without a drop file, which reads a log from
// another directory, adds to it to reach the same place.
constexpr size_t kHeaderLines = 5;
// Written in the form UntimedLines leaves a log line in, with # where the clock, the date and the
// rate stand, so the comparison does not depend on when the test runs.
constexpr std::string_view kRemoteStart =
    "ZoRpY/*/oNE  * Fired Up by Jane Doe at #### BPS at ##:## on ##-##-####..";

// Each test gets a fresh fixture and so a directory of its own, which is what lets visits run side
// by side. SetUp lays down the default drop file. A test that needs other terms must overwrite
// DORINFO1.DEF before it constructs its DoorProcess.
struct VisitTest : ::testing::Test {
  void SetUp() override { node.Write("DORINFO1.DEF", DropFile()); }

  // The log's lines after its header.
  std::vector<std::string> LogEvents() const {
    std::vector<std::string> lines = UntimedLines(node.Read("ZORPY1.LOG"));
    EXPECT_GE(lines.size(), kHeaderLines);
    // An ASSERT cannot be used in a function that returns a value, so the EXPECT above records the
    // failure and this return keeps begin() + kHeaderLines from running past the end of a short
    // log.
    if (lines.size() < kHeaderLines) return {};
    EXPECT_EQ(lines[kHeaderLines - 1], kRule) << "the header's last line";
    return std::vector<std::string>(lines.begin() + kHeaderLines, lines.end());
  }
  // Compares all three files with one entry, so they must agree with each other as well as with
  // the writing. The expected bytes come from shared helpers, and a mistake common to them and the
  // door would pass here; two tests therefore also spell out the text of ZORPY1.DAT.
  void ExpectSaved(const OneLinerEntry& entry) const {
    EXPECT_EQ(node.Read("ZORPY1.DAT"), DatFileBytes(entry));
    EXPECT_EQ(node.Read("ZORPY1.ANS"), AnsFileBytes(entry));
    EXPECT_EQ(node.Read("ZORPY1.ASC"), AscFileBytes(entry));
  }

  // As a fixture member it outlives the DoorProcess objects, which are locals of the test bodies,
  // so the directory is still there while a door runs and when its files are read afterwards.
  TempDir node;
};

// A plain byte search: colour or cursor codes in the middle of a phrase would make it fail, so the
// parts looked for must be sent unbroken.
bool Holds(const std::string& bytes, std::string_view part) {
  return bytes.find(part) != std::string::npos;
}

TEST_F(VisitTest, AnAnsiCallerOnASocketWritesSignedReadsAndLogsOff) {
  // The fields are the colour typed, the text, whether to stay anonymous and whether to centre.
  // EntryFor turns the same value into the entry expected on disk.
  const Writing writing{"12", "Hello from the socket", false, false};
  DoorProcess door(ZORPY_BINARY, node.path());
  Caller caller(door);
  // The chain stops at the first step that fails, so failure() tells of that step. EXPECT rather
  // than ASSERT lets the exit code and the files be reported too.
  EXPECT_TRUE(caller.ArriveWithAnsi() && caller.Write(writing) && caller.Read() &&
              caller.LogOff())
      << caller.failure();
  // The files, the log and the state of the line are checked only after the exit, when the door
  // can no longer change them. The result is an optional, and an empty one does not equal 0, so a
  // door that is still running fails here.
  EXPECT_EQ(door.WaitForExit(kPromptTimeoutMs), 0) << door.Ending();

  OneLinerEntry entry = EntryFor(writing);
  ExpectSaved(entry);
  EXPECT_EQ(node.Read("ZORPY1.DAT"),
            "Jane Doe Wrote This ZoRpY/*/oNE \bliNEr..\r\n\r\nHello from the socket\r\n");
  EXPECT_TRUE(door.received().starts_with(kCursorRequest)) << "the first bytes";
  EXPECT_TRUE(Holds(door.received(), AnsFileBytes(entry))) << "the reader shows the ANSI file";
  EXPECT_TRUE(Holds(door.received(), "Bye.. [Click!]"));
  EXPECT_FALSE(Holds(door.received(), "KP:")) << "the status line is the sysop's only";
  EXPECT_FALSE(door.LineUp()) << "logging off hangs up";
  // After a log-off an empty line follows the rule; after a quit the rule is the last line.
  EXPECT_EQ(LogEvents(), (std::vector<std::string>{
                             std::string(kRemoteStart),
                             "##:## - Jane Doe has Written a New ZoRpY/*/oNE \bliNEr..",
                             "Hello from the socket",
                             "##:## - Jane Doe Read the Current Oneliner..",
                             "##:## - Jane Doe Has Logged Off via ZoRpY/*/oNE ",
                             kRule,
                             "",
                         }));
}

TEST_F(VisitTest, AnAnsiCallerOnAPseudoTerminalWritesAnonymousCentredReadsAndQuits) {
  const Writing writing{"", "Hello from the terminal line", true, true};
  DoorOptions options;
  // Terminal settings can be read back only from a terminal, so this test needs a pseudo-terminal
  // where the others with a remote caller do without.
  options.line = DoorOptions::Line::kPty;
  DoorProcess door(ZORPY_BINARY, node.path(), {}, options);
  Caller caller(door);
  // Waiting for the menu makes sure the door has already set up the line before its settings are
  // sampled.
  EXPECT_TRUE(caller.ArriveWithAnsi() && caller.Expect(kMenuPrompt)) << caller.failure();
  std::optional<termios> during = door.LineSettings();
  ASSERT_TRUE(during.has_value());
  EXPECT_EQ(during->c_lflag & (ECHO | ICANON), 0u) << "the door works the line raw";
  door.Send("?");  // redraws the menu for the next step to find
  EXPECT_TRUE(caller.Write(writing) && caller.Read() && caller.Quit()) << caller.failure();
  EXPECT_EQ(door.WaitForExit(kPromptTimeoutMs), 0) << door.Ending();

  OneLinerEntry entry = EntryFor(writing);
  ExpectSaved(entry);
  // The text has 28 characters, so centring puts 40 - 28 / 2 = 26 spaces before it, in the file
  // and in the log alike.
  EXPECT_EQ(node.Read("ZORPY1.DAT"),
            "An \"Anonymous\" ZoRpY Person Wrote This ZoRpY/*/oNE \bliNEr..\r\n\r\n" +
                std::string(26, ' ') + "Hello from the terminal line\r\n");
  EXPECT_TRUE(Holds(door.received(), AnsFileBytes(entry)));
  EXPECT_TRUE(Holds(door.received(), "Now Returning to The Demo Board.."));
  EXPECT_TRUE(door.LineUp()) << "the board gets the caller back";
  std::optional<termios> after = door.LineSettings();
  ASSERT_TRUE(after.has_value());
  // The braces make the constant unsigned like c_lflag, so the comparison does not mix signs.
  EXPECT_EQ(after->c_lflag & (ECHO | ICANON), unsigned{ECHO | ICANON})
      << "the line is handed back as it came";
  // Anonymity covers the wall and the line about the new one-liner, but the log still gives the
  // caller's name in the lines around it.
  EXPECT_EQ(LogEvents(),
            (std::vector<std::string>{
                std::string(kRemoteStart),
                "##:## - Jane Doe Chose to Remain \"Anonymous\".",
                "##:## - An \"Anonymous\" ZoRpY Person has Written a New ZoRpY/*/oNE \bliNEr..",
                std::string(26, ' ') + "Hello from the terminal line",
                "##:## - Jane Doe Read the Current Oneliner..",
                "##:## - Jane Doe has Quit and Returned to the BBS",
                kRule,
            }));
}

TEST_F(VisitTest, ACallerThatNeverAnswersGetsPlainTextAndThePlainFile) {
  // A colour is picked although this caller gets no colour codes; it still counts in the saved
  // files, which ExpectSaved compares in full.
  const Writing writing{"3", "Plain and simple", false, true};
  DoorProcess door(ZORPY_BINARY, node.path());
  Caller caller(door);
  EXPECT_TRUE(caller.ArrivePlain() && caller.Write(writing) && caller.Read() && caller.Quit())
      << caller.failure();
  EXPECT_EQ(door.WaitForExit(kPromptTimeoutMs), 0) << door.Ending();

  OneLinerEntry entry = EntryFor(writing);
  ExpectSaved(entry);
  const std::string& got = door.received();
  size_t banner = got.find("ANSi NOT Detected!\r\n");
  ASSERT_NE(banner, std::string::npos);
  // The search starts at the banner because the cursor request sent before it is itself an escape
  // sequence.
  EXPECT_EQ(got.find('\x1b', banner), std::string::npos) << "no codes after the test";
  // The field is 76 blanks wide. The 77 backspaces step over the closing bracket and then the
  // blanks, which leaves the cursor on the first cell of the field.
  EXPECT_TRUE(Holds(got, " [" + std::string(76, ' ') + "]" + std::string(77, '\b')))
      << "the bracketed entry field";
  EXPECT_TRUE(Holds(got, AscFileBytes(entry))) << "the reader shows the plain file";
  std::vector<std::string> events = LogEvents();
  // The six are the start, the new one-liner's notice, its text, the reading, the quit and the
  // rule. The text is 16 characters long, so it is indented by 40 - 16 / 2 = 32. The ASSERT guards
  // the index below.
  ASSERT_EQ(events.size(), 6u);
  EXPECT_EQ(events[2], std::string(32, ' ') + "Plain and simple");
}

// The sysop's screen in local mode: the door on a pseudo-terminal as its
// standard input and output, the keys typed there.
TEST_F(VisitTest, TheSysopWritesAndReadsInLocalModeWithTheStatusLineOnRow25) {
  // A rate of 0 in the drop file is what puts the door in local mode.
  node.Write("DORINFO1.DEF", DropFile({.rate = 0}));
  DoorOptions options;
  options.line = DoorOptions::Line::kPty;
  DoorProcess door(ZORPY_BINARY, node.path(), {}, options);
  // With true the sysop's screen is the door's own line; the tests with a remote caller pass false
  // and use a separate terminal.
  Sysop sysop(door, true);

  ASSERT_TRUE(sysop.Sees("LoCaL/*/MoDe")) << sysop.failure();
  // Attributes add up as 128 for blinking, 16 times the background and the foreground: 138 is 128
  // + 10, with a black background.
  EXPECT_EQ(sysop.screen().Attribute(1, 1), 138) << "blinking light green";
  EXPECT_TRUE(sysop.Answer(kTitlePrompt, " ") && sysop.Sees(kMenuPrompt)) << sysop.failure();
  const TestScreen& menu = sysop.screen();
  std::string status = menu.Row(25);
  // substr counts from 0 while the screen's columns count from 1, so offset 48 below is column 49,
  // the one whose attribute is checked. The name field is a space, 8 letters and 12 blanks, 21 in
  // all.
  EXPECT_EQ(status.substr(0, 21), " Jane Doe" + std::string(12, ' '));
  EXPECT_EQ(status.substr(48, 10), "Local Ansi");
  EXPECT_EQ(status.substr(60, 3), "KP:");
  EXPECT_EQ(status.substr(69, 3), "TL:");
  EXPECT_EQ(status.substr(75, 1), ":") << status;
  // On a blue background, 16, the three colours are 16 + 11, 16 + 14 and 16 + 9.
  EXPECT_EQ(menu.Attribute(1, 25), 27) << "light cyan on blue";
  EXPECT_EQ(menu.Attribute(2, 25), 30) << "the name in yellow on blue";
  EXPECT_EQ(menu.Attribute(49, 25), 25) << "the rate in light blue on blue";
  EXPECT_EQ(menu.Row(24), std::string(80, ' '));

  const Writing writing{"12", "Hello from the console", false, true};
  // The colour and the text are typed as lines and need a carriage return; the other questions
  // take a single key.
  EXPECT_TRUE(sysop.Answer(kMenuPrompt, "w") && sysop.Answer("Choose a Color, Jane Doe: ", "12\r") &&
              sysop.Answer("Characters in Length", writing.text + "\r") &&
              sysop.Answer("Save This ZoRpY/*/oNElInEr (", "y") &&
              sysop.Answer(kAnonymousPrompt, "n") &&
              sysop.Answer("Wish to Center Your ZoRpY/*/oNElInEr? (", "y") &&
              sysop.Answer(kSavingPrompt, " ") && sysop.Answer(kMenuPrompt, "r") &&
              sysop.Sees(kReaderPrompt))
      << sysop.failure();
  const TestScreen& reader = sysop.screen();
  EXPECT_TRUE(reader.Shows("  Jane Doe Says..."));
  // Rows count from 1, so 0 can stand for not found. The search leaves out row 24 and the status
  // line on row 25.
  int text_row = 0;
  for (int row = 1; row <= 23; ++row)
    if (reader.Row(row).find(writing.text) != std::string::npos) text_row = row;
  ASSERT_GT(text_row, 0) << reader.Text();
  // The text has 22 characters, so it starts at column 40 - 11 + 1 = 30, which is offset 29 in the
  // row string.
  int column = 40 - static_cast<int>(writing.text.size()) / 2 + 1;
  EXPECT_EQ(reader.Row(text_row).find(writing.text), static_cast<size_t>(column - 1))
      << "centred";
  EXPECT_EQ(reader.Attribute(column, text_row), 12) << "in the colour picked";

  EXPECT_TRUE(sysop.Answer(kReaderPrompt, " ") && sysop.Answer(kMenuPrompt, "q") &&
              sysop.Answer(kQuitPrompt, " ") && sysop.Sees("Now Returning to The Demo Board.."))
      << sysop.failure();
  EXPECT_EQ(door.WaitForExit(kPromptTimeoutMs), 0) << door.Ending();
  EXPECT_EQ(sysop.screen().Row(25), std::string(80, ' ')) << "the status line is cleared";
  std::optional<termios> after = door.LineSettings();
  ASSERT_TRUE(after.has_value());
  EXPECT_EQ(after->c_lflag & (ECHO | ICANON), unsigned{ECHO | ICANON})
      << "the terminal is given back";
  ExpectSaved(EntryFor(writing));
  std::vector<std::string> events = LogEvents();
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events[0], "ZoRpY/*/oNE  * Fired Up by Jane Doe in LoCaL mOdE at ##:##..");
  EXPECT_EQ(events.size(), 6u);
}

TEST_F(VisitTest, TheSysopsTerminalHangingUpEndsALocalVisitAsALostCarrier) {
  node.Write("DORINFO1.DEF", DropFile({.rate = 0}));
  DoorOptions options;
  options.line = DoorOptions::Line::kPty;
  DoorProcess door(ZORPY_BINARY, node.path(), {}, options);
  Sysop sysop(door, true);
  // The hang-up must come at the menu, so the test stops here if the visit has not got that far.
  ASSERT_TRUE(sysop.Answer(kTitlePrompt, " ") && sysop.Sees(kMenuPrompt)) << sysop.failure();
  door.HangUp();
  // A lost carrier is an ordinary end of a visit, so the exit code is still 0.
  EXPECT_EQ(door.WaitForExit(kPromptTimeoutMs), 0) << door.Ending();
  EXPECT_EQ(LogEvents(), (std::vector<std::string>{
                             "ZoRpY/*/oNE  * Fired Up by Jane Doe in LoCaL mOdE at ##:##..",
                             "##:## - Jane Doe Lost Carrier.."}));
}

// Leaves the caller's line as it is by default and adds a second terminal for the sysop, whose
// output is captured apart from the caller's.
DoorOptions WatchedBySysop() {
  DoorOptions options;
  options.sysop_terminal = true;
  return options;
}

TEST_F(VisitTest, TheSysopWatchesACallerWhoHangsUpAtTheMenu) {
  DoorProcess door(ZORPY_BINARY, node.path(), {}, WatchedBySysop());
  Caller caller(door);
  Sysop sysop(door, false);
  EXPECT_TRUE(caller.ArriveWithAnsi() && caller.Expect(kMenuPrompt)) << caller.failure();
  ASSERT_TRUE(sysop.Sees(kMenuPrompt)) << sysop.failure();
  std::string status = sysop.screen().Row(25);
  EXPECT_EQ(status.substr(0, 9), " Jane Doe");
  // The rate sits to the right in five columns, so this field is as wide as "Local Ansi" and the
  // rest of the status line keeps its place.
  EXPECT_EQ(status.substr(48, 10), " 2400 Ansi");
  EXPECT_EQ(status.substr(60, 3), "KP:");
  EXPECT_FALSE(Holds(door.received(), "KP:")) << "the status line never reaches the caller";

  door.HangUp();
  EXPECT_EQ(door.WaitForExit(kPromptTimeoutMs), 0) << door.Ending();
  ASSERT_TRUE(sysop.Sees("* Lost Carrier!")) << sysop.failure();
  const TestScreen& end = sysop.screen();
  int row = 0;
  for (int r = 1; r <= 23; ++r)
    if (end.Row(r).starts_with("* Lost Carrier!")) row = r;
  ASSERT_GT(row, 0) << end.Text();
  // The mask keeps only the foreground colour; background and blinking are not checked.
  EXPECT_EQ(end.Attribute(1, row) & 15, 12) << "in light red";
  EXPECT_EQ(end.Row(25), std::string(80, ' '));
  std::vector<std::string> events = LogEvents();
  EXPECT_EQ(events, (std::vector<std::string>{std::string(kRemoteStart),
                                               "##:## - Jane Doe Lost Carrier.."}))
      << "how the visit ended, and no quit line and no rule after a lost carrier";
}

TEST_F(VisitTest, TheLastScreenStaysOnASysopsTerminalThatSwitchesScreens) {
  struct Case {
    const char* what;
    bool local;
    std::string_view last_words;
  } cases[] = {
      {"a local visit that quits", true, "Now Returning to The Demo Board.."},
      {"a caller who hangs up", false, "* Lost Carrier!"},
  };
  // Both cases share the fixture's directory, so each writes its own drop file. Without that the
  // second would inherit the rate of 0 and start in local mode.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DoorOptions options = WatchedBySysop();
    if (c.local) {
      node.Write("DORINFO1.DEF", DropFile({.rate = 0}));
      options.line = DoorOptions::Line::kPty;
      // In local mode the line is already the sysop's terminal, so no second one is opened.
      options.sysop_terminal = false;
    } else {
      node.Write("DORINFO1.DEF", DropFile({}));
    }
    DoorProcess door(ZORPY_BINARY, node.path(), {}, options);
    Sysop sysop(door, c.local);
    if (c.local) {
      ASSERT_TRUE(sysop.Answer(kTitlePrompt, " ") && sysop.Answer(kMenuPrompt, "q") &&
                  sysop.Answer(kQuitPrompt, " "))
          << sysop.failure();
    } else {
      Caller caller(door);
      ASSERT_TRUE(caller.ArriveWithAnsi() && caller.Expect(kMenuPrompt)) << caller.failure();
      door.HangUp();
    }
    EXPECT_EQ(door.WaitForExit(kPromptTimeoutMs), 0) << door.Ending();
    const std::string& drawn = c.local ? door.received() : door.sysop_received();
    // Replays everything the door drew on an emulator that keeps a normal and an alternate screen,
    // as many terminals do. What was drawn only on the alternate screen is gone from view once the
    // door switches back.
    TestScreen two_screens(true);
    two_screens.Catch(drawn);
    EXPECT_TRUE(two_screens.Shows(c.last_words)) << two_screens.Text();
    // This sequence leaves the alternate screen. Taking its last occurrence and searching from
    // there shows that the closing words were sent again after the final switch, not just before
    // it.
    size_t back = drawn.rfind("\x1b[?1049l");
    ASSERT_NE(back, std::string::npos) << "curses used the alternate screen";
    EXPECT_NE(drawn.find(c.last_words, back), std::string::npos)
        << "drawn again on the terminal's own screen";
    if (c.local) {
      std::optional<termios> after = door.LineSettings();
      ASSERT_TRUE(after.has_value());
      EXPECT_EQ(after->c_lflag & (ECHO | ICANON), unsigned{ECHO | ICANON});
    }
  }
}

TEST_F(VisitTest, ACallerWithNoTimeLeftIsToldSoAndTheDoorEnds) {
  node.Write("DORINFO1.DEF", DropFile({.minutes = 0}));
  DoorProcess door(ZORPY_BINARY, node.path(), {}, WatchedBySysop());
  Caller caller(door);
  Sysop sysop(door, false);
  // The caller does not answer the cursor request: the time runs out during that first wait,
  // before any title or menu.
  EXPECT_TRUE(caller.Expect(kCursorRequest) && caller.Expect("00:00:00\r\n") &&
              caller.Expect("\r\n* Daily time limit has been exceeded!\r\n"))
      << caller.failure();
  EXPECT_EQ(door.WaitForExit(kPromptTimeoutMs), 0) << door.Ending();
  EXPECT_TRUE(door.LineUp()) << "the time limit leaves the line to the board";
  EXPECT_TRUE(sysop.Sees("* Daily time limit has been exceeded!")) << sysop.failure();
  // As with a lost carrier, the log stops at the reason, with no quit line and no rule.
  EXPECT_EQ(LogEvents(), (std::vector<std::string>{
                             std::string(kRemoteStart),
                             "##:## - Jane Doe has Exceeded the Daily Time Limit.."}));
}

TEST_F(VisitTest, ACallerWithAMinuteLeftIsWarnedAndStillQuits) {
  node.Write("DORINFO1.DEF", DropFile({.minutes = 1}));
  DoorProcess door(ZORPY_BINARY, node.path());
  Caller caller(door);
  // The first wait for the terminal's answer already counts the time.
  EXPECT_TRUE(caller.Answer(kCursorRequest, "\x1b[12;40R") && caller.Expect("\a\a") &&
              caller.Expect("\r\n* You have less then 1 minute left online!\r\n") &&
              caller.Expect("ANSi Detected!") && caller.Answer(kTitlePrompt, " ") &&
              caller.Quit())
      << caller.failure();
  EXPECT_EQ(door.WaitForExit(kPromptTimeoutMs), 0) << door.Ending();
  std::string got = door.received();
  // One warning rings twice, so a second warning anywhere in the visit would bring the count to 4.
  EXPECT_EQ(std::count(got.begin(), got.end(), '\a'), 2) << "warned once";
}

TEST_F(VisitTest, WithoutADropFileTheSysopIsAlarmedAndTheCallerGetsNothing) {
  // SetUp has already put a drop file in node, so this test needs a directory of its own, and it
  // reads the log from there instead of through LogEvents.
  TempDir empty;
  DoorOptions options = WatchedBySysop();
  options.keep_errors = true;
  DoorProcess door(ZORPY_BINARY, empty.path(), {}, options);
  Sysop sysop(door, false);
  EXPECT_EQ(door.WaitForExit(kPromptTimeoutMs), 0) << door.Ending() << door.errors();
  EXPECT_TRUE(sysop.Sees("An ERROR Has Occurred!")) << sysop.failure();
  // The message has 22 characters, so centred on 80 columns it starts at offset (80 - 22) / 2 =
  // 29.
  EXPECT_EQ(sysop.screen().Row(1).find("An ERROR Has Occurred!"), 29u);
  EXPECT_TRUE(sysop.screen().Shows("Consult ZORPY1.LOG for details!"));
  const std::string& drawn = door.sysop_received();
  EXPECT_EQ(std::count(drawn.begin(), drawn.end(), '\a'), 30)
      << "the alarm: a bell for each of its fifteen sweeps up and fifteen down";
  EXPECT_EQ(door.received(), "") << "nothing at all goes to the line";
  EXPECT_TRUE(door.LineUp());
  std::vector<std::string> lines = UntimedLines(empty.Read("ZORPY1.LOG"));
  ASSERT_EQ(lines.size(), kHeaderLines + 4);
  // The error lines are centred on 78 columns, rounding down: this one has 39 characters and gets
  // 19 spaces, the next has 43 and gets 17, and the last has 16 and gets 31.
  EXPECT_EQ(lines[kHeaderLines], std::string(19, ' ') + "Error Occurred on: ##-##-#### at ##:##.");
  EXPECT_EQ(lines[kHeaderLines + 1], std::string(17, ' ') +
                                         "\xed FILE ERROR! * DORINFO#.DEF Not Found... \xed");
  EXPECT_EQ(lines[kHeaderLines + 2], std::string(31, ' ') + "Program Aborted!");
  // The error report closes with plain hyphens, not with the byte that kRule is made of.
  EXPECT_EQ(lines[kHeaderLines + 3], std::string(78, '-'));
}

}  // namespace
}  // namespace zorpy
