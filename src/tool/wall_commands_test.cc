/*
 * Runs RunWallCommand on fake hosts and compares what it prints, returns, logs and leaves in the
 * wall's directory. What set and clear do is measured against the door's own code: ComposeOneLiner
 * run on typed keys must produce the same files, and ReadOneLiner must show a caller the result.
 * Other tests make one file call fail and check the exit code, the reports and the files that
 * remain. The last ones cover show's drawing and fallback, and log's reading from the end of the
 * file.
 */
#include "tool/wall_commands.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <sstream>

#include "io/open_link.h"
#include "testing/fake_wall_log.h"
#include "testing/test_run.h"
#include "wall/composer.h"
#include "wall/reader.h"

namespace zorpy {
namespace {

const std::string kThreeFiles[] = {"ZORPY1.DAT", "ZORPY1.ANS", "ZORPY1.ASC"};

// The three files as one string, so that one comparison covers the whole wall; the bars keep bytes
// that moved from one file to the next from comparing equal.
std::string Files(const TempDir& dir) {
  std::string all;
  for (const std::string& name : kThreeFiles) all += dir.Read(name) + "|";
  return all;
}

// Only the kind and the text are set; author, colour and the rest stay at the defaults of
// WallToolCommand, and the tests below see the author Sysop come from there.
WallToolCommand SetCommand(std::string text) {
  WallToolCommand command;
  command.kind = WallToolCommand::kSet;
  command.text = std::move(text);
  return command;
}

// Runs the command on `host`, what it prints in *printed.
int RunWallCommandTo(FakeHost& host, const WallToolCommand& command, bool colours,
                     std::string* printed) {
  // A fresh stream for each run, so *printed holds this command's output alone and nothing of an
  // earlier one.
  std::ostringstream out;
  int code = RunWallCommand(host.env(), command, colours, out);
  *printed = out.str();
  return code;
}

// One wall for the length of a test: successive runs work on the same directory, while `out` is
// replaced by each run.
struct WallCommandsTest : ::testing::Test {
  int Run(const WallToolCommand& command, bool colours = false) {
    return RunWallCommandTo(host, command, colours, &out);
  }
  int Run(WallToolCommand::Kind kind, bool colours = false) {
    WallToolCommand command;
    command.kind = kind;
    return Run(command, colours);
  }
  // What an ANSI caller's R shows on this wall, from a node of its own.
  std::string CallerReads() {
    // A second host over the same directory: it sees the wall's files but has a line of its own,
    // so what it sent is this caller's screen alone.
    TestRun run(host.dir.path());
    FakeHost& node = run.host;
    Layer& io = run.io;
    run.config.info.CallerName = "Jane Doe";
    run.Open({.emulation = kAnsi});
    // Queued before the reader starts, since nobody is there to press the key it waits for.
    node.line.Send("k");
    FakeWallLog log(io);
    std::string author = "Jane Doe";
    uint8_t key = 0;
    ReadOneLiner(WallVisit{io, log, author, key});
    return node.line.sent;
  }

  FakeHost host;  // 21:15 on the clock
  std::string out;
};

// The caller's keys for a save with these choices, from the colour on.
struct SaveCase {
  const char* name;
  int colour;  // 0: the empty entry
  bool anonymous;
  bool centred;
  std::string text;
};

// The cases take in the longest text, 78 characters, made of the last printable character, and
// texts whose leading, trailing or doubled blanks must survive both ways in.
TEST_F(WallCommandsTest, SetWritesTheThreeFilesAsADoorVisitsSaveWithTheSameChoices) {
  const SaveCase cases[] = {
      {"signed, default colour", 0, false, false, "Hello, wall!"},
      {"anonymous, centred, blue", 1, true, true, "Quiet  please"},
      {"signed, centred, grey", 7, false, true, "x"},
      {"anonymous, bright red", 12, true, false, std::string(78, '~')},
      {"signed, centred, bright white typed", 15, false, true, " odd length, 78 is the top "},
  };
  for (const SaveCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The visit and the tool each get a wall of their own, so neither can find the other's files.
    TestRun run;
    FakeHost& visit = run.host;
    {
      Layer& io = run.io;
      run.config.info.CallerName = "Jane Doe";
      run.Open({.emulation = kAnsi});
      // The keys must stand in the order in which the composer asks, as they are all queued before
      // it runs. Colour 0 sends Enter alone, the empty entry.
      visit.line.Send((c.colour == 0 ? std::string() : std::to_string(c.colour)) + "\r");
      visit.line.Send(c.text + "\r");
      visit.line.Send(std::string("Y") + (c.anonymous ? "Y" : "N") + (c.centred ? "Y" : "N") + "k");
      FakeWallLog log(io);
      std::string author = io.info.CallerName;
      uint8_t key = 0;
      ComposeOneLiner(WallVisit{io, log, author, key});
    }
    FakeHost tool;
    WallToolCommand command = SetCommand(c.text);
    // The tool has no caller to take a name from, so it is given the visitor's; otherwise the
    // signed cases would differ.
    command.author = "Jane Doe";
    command.anonymous = c.anonymous;
    command.colour = c.colour;
    command.centred = c.centred;
    std::string printed;
    ASSERT_EQ(RunWallCommandTo(tool, command, false, &printed), 0);
    EXPECT_EQ(printed, "");
    EXPECT_EQ(Files(tool.dir), Files(visit.dir));
    // Two runs that both wrote nothing would also compare equal; this rules that out.
    EXPECT_NE(visit.dir.Read("ZORPY1.DAT"), "");
  }
}

TEST_F(WallCommandsTest, ACallerReadsTheSetOneLinerAndAfterClearTheEmptyWall) {
  // Taken before anything is set, as the measure of an empty wall for the comparison after clear.
  const std::string empty = CallerReads();
  ASSERT_NE(empty.find("The Current ZoRpY/*/oNE lInEr Reads..."), std::string::npos);

  WallToolCommand set = SetCommand("Welcome to the board");
  set.colour = 10;
  ASSERT_EQ(Run(set), 0);
  const std::string read = CallerReads();
  // No author was given, so the default, Sysop, is shown.
  EXPECT_NE(read.find("  Sysop \x1b[0;1;35mSays"), std::string::npos) << read;
  // Colour 10 is bright green, which goes to the caller as 1;32.
  EXPECT_NE(read.find("\x1b[0;1;32mWelcome to the board"), std::string::npos) << read;
  EXPECT_EQ(read.find("The Current ZoRpY/*/oNE lInEr Reads..."), std::string::npos);

  ASSERT_EQ(Run(WallToolCommand::kClear), 0);
  // The caller's whole output must match, not just the announcement of an empty wall.
  EXPECT_EQ(CallerReads(), empty);
  for (const std::string& name : kThreeFiles) EXPECT_FALSE(host.dir.Exists(name)) << name;

  const std::string log = host.dir.Read("ZORPY1.LOG");
  // The line of 78 bytes with which both commands end their entry in the log.
  const std::string rule(78, '\xc4');
  // Set writes its own line before it calls the save, so the sysop's line stands above the one the
  // door writes for any save.
  EXPECT_NE(log.find("21:15 - The Sysop Set a New ZoRpY/*/oNE liNEr with zorpy-wall..\r\n"
                     "21:15 - Sysop has Written a New ZoRpY/*/oNE \bliNEr..\r\n"
                     "Welcome to the board\r\n" + rule + "\r\n"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("21:15 - The Sysop Cleared the ZoRpY/*/oNE liNEr with zorpy-wall..\r\n" +
                     rule + "\r\n"),
            std::string::npos)
      << log;
}

TEST_F(WallCommandsTest, AFailedWriteLeavesThePreviousOneLinerWholeWithTheDosNumber) {
  // `error` is the errno the fake host returns, `code` the DOS number the run must exit with:
  // ENOSPC becomes 101, EIO 100 and EACCES 5.
  struct Case {
    const char* name;
    FileCall call;
    const char* file;
    int error;
    int code;
    std::string why;  // what failed and why, as the sysop is told
  };
  const Case cases[] = {
      {"a full disk in ZORPY1.ANS", FileCall::kWrite, "ZORPY1.ANS", ENOSPC, 101,
       "Error 101 writing ZORPY1.ANS: No space left on device"},
      {"a failed sync of ZORPY1.ASC", FileCall::kSync, "ZORPY1.ASC", EIO, 100,
       "Error 100 writing ZORPY1.ASC: Input/output error"},
      {"the last rename refused", FileCall::kRename, "ZORPY1.ASC", EACCES, 5,
       "Error 5 closing ZORPY1.ASC: Permission denied"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh wall for each case, so that a failure armed for one cannot reach the next.
    FakeHost wall;
    WallToolCommand first = SetCommand("the previous one");
    std::string printed;
    ASSERT_EQ(RunWallCommandTo(wall, first, false, &printed), 0);
    const std::string before = Files(wall.dir);
    // Armed only after the first save, which has to succeed for there to be a previous one-liner
    // to keep.
    wall.files.Fail(c.call, c.file, c.error);
    EXPECT_EQ(RunWallCommandTo(wall, SetCommand("the next one"), false, &printed), c.code);
    // Covers the three files together, so a wall left half old and half new fails, even where the
    // last rename is the one refused.
    EXPECT_EQ(Files(wall.dir), before);
    const std::string report = "* " + c.why + " - Program Aborted!";
    // Exactly one report in each place: a failure told twice would fail here too.
    EXPECT_EQ(wall.console.reports, std::vector<std::string>{report});
    EXPECT_EQ(wall.system_log.failures, std::vector<std::string>{report});
    // The log, which said the sysop set a one-liner, says it was not saved.
    const std::string log = wall.dir.Read("ZORPY1.LOG");
    // No rule follows the last line, because the failure leaves Set before it appends one.
    EXPECT_TRUE(log.ends_with("21:15 - The Sysop Set a New ZoRpY/*/oNE liNEr with zorpy-wall..\r\n"
                              "21:15 - Sysop has Written a New ZoRpY/*/oNE \bliNEr..\r\n"
                              "the next one\r\n"
                              "21:15 - The New ZoRpY/*/oNE \bliNEr was NOT Saved! * " +
                              c.why + "\r\n"))
        << log;
  }
}

TEST_F(WallCommandsTest, AFailedClearReportsTheDosNumberAndKeepsWhatItDidNotReach) {
  ASSERT_EQ(Run(SetCommand("stays")), 0);
  // The removal goes through ZORPY1.ANS first, stops at this file and does not get to ZORPY1.DAT,
  // as the three checks below show.
  host.files.Fail(FileCall::kRemove, "ZORPY1.ASC", EACCES);
  EXPECT_EQ(Run(WallToolCommand::kClear), 5);
  EXPECT_FALSE(host.dir.Exists("ZORPY1.ANS"));
  EXPECT_TRUE(host.dir.Exists("ZORPY1.ASC"));
  EXPECT_TRUE(host.dir.Exists("ZORPY1.DAT"));
  const std::string log = host.dir.Read("ZORPY1.LOG");
  // Clear writes this line while the failure passes through it and then throws it on, so the exit
  // code is still 5.
  EXPECT_TRUE(log.ends_with("21:15 - The Sysop Could NOT Clear the ZoRpY/*/oNE liNEr with "
                            "zorpy-wall! * Error 5 opening ZORPY1.ASC: Permission denied\r\n"))
      << log;
  EXPECT_EQ(log.find("The Sysop Cleared"), std::string::npos);
}

TEST_F(WallCommandsTest, ShowDrawsTheReadersScreenInUtf8WithTheTextInItsColour) {
  // With no file to show, the command still succeeds and says so.
  ASSERT_EQ(Run(WallToolCommand::kShow), 0);
  EXPECT_EQ(out, "no one-liner\n");

  WallToolCommand set = SetCommand("Box & colour");
  set.author = "Jane Doe";
  set.colour = 12;
  set.centred = true;
  ASSERT_EQ(Run(set), 0);

  ASSERT_EQ(Run(WallToolCommand::kShow), 0);
  const std::string plain = out;
  EXPECT_EQ(plain.find('\x1b'), std::string::npos);
  // The frame's top row: 23 single and 9 double strokes, the 12 characters of the title, then 9
  // and 23 again, 76 in all, between two dots and after one blank.
  const std::string top = " \u00b7" + [] {
    std::string s;
    for (int i = 0; i < 23; ++i) s += "\u2500";
    for (int i = 0; i < 9; ++i) s += "\u2550";
    s += "ZoRpY/*/OnES";
    for (int i = 0; i < 9; ++i) s += "\u2550";
    for (int i = 0; i < 23; ++i) s += "\u2500";
    return s;
  }() + "\u00b7\n";
  // The screen's first row is empty. The text has 12 characters, so centring on 80 columns puts
  // (80 - 12) / 2 = 34 blanks before it. The bottom row has 30 doubles where the top has 9 + 12 +
  // 9. The author's line is not on the screen but comes from ZORPY1.DAT.
  EXPECT_EQ(plain, "\n" + top + "  Jane Doe Says...\n" + std::string(34, ' ') +
                       "Box & colour\n" + " \u00b7" + [] {
                         std::string s;
                         for (int i = 0; i < 23; ++i) s += "\u2500";
                         for (int i = 0; i < 30; ++i) s += "\u2550";
                         for (int i = 0; i < 23; ++i) s += "\u2500";
                         return s;
                       }() + "\u00b7\nAuthor: Jane Doe\n")
      << "the prompt of a reader that waits for a key is left out";

  ASSERT_EQ(Run(WallToolCommand::kShow, true), 0);
  // Bright red text on black after the centring blanks.
  EXPECT_NE(out.find("\x1b[0;97;40m" + std::string(34, ' ') + "\x1b[0;91;40mBox & colour\x1b[0m\n"),
            std::string::npos)
      << out;
  // The magenta dots and the bright white doubles of the frame.
  EXPECT_NE(out.find("\x1b[0;95;40m\u00b7\x1b[0;37;40m\u2500\u2500"), std::string::npos) << out;
  EXPECT_NE(out.find("\x1b[0;97;40m\u2550"), std::string::npos) << out;
}

TEST_F(WallCommandsTest, ShowFallsBackToThePlainFileAsTheAnsiReaderDoes) {
  // The lower-case name shows that the wall's files are found whatever their case. There is no
  // ZORPY1.DAT here, so no author's line follows the screen.
  host.dir.Write("zorpy1.asc", "plain \xcd\r\nonly");
  ASSERT_EQ(Run(WallToolCommand::kShow, true), 0);
  EXPECT_EQ(out, "\x1b[0;37;40mplain \u2550\x1b[0m\n\x1b[0;37;40monly\x1b[0m\n");

  // The plain file's prompt, and its byte 1, go as the ANSI file's do.
  WallToolCommand set = SetCommand("Plain as day");
  ASSERT_EQ(Run(set), 0);
  // Leaves the plain version and ZORPY1.DAT of a real save, so this time the author's line is
  // printed after the fallback.
  std::filesystem::remove(host.dir.path() + "/ZORPY1.ANS");
  ASSERT_EQ(Run(WallToolCommand::kShow), 0);
  EXPECT_TRUE(out.ends_with("\u00b7\nAuthor: Sysop\n")) << out;
  // Continue is a word of the prompt, whose row LeaveOutPrompt blanks.
  EXPECT_EQ(out.find("Continue"), std::string::npos) << out;
}

TEST_F(WallCommandsTest, LogPrintsTheLastLinesInUtf8) {
  // Mixes CR LF with a lone LF, and holds a backspace as the door's own log lines do.
  host.dir.Write("ZORPY1.LOG", "one\r\ntwo \xc4\xcd\r\nthree oNE \bliNEr\r\nfour\nfive\r\n");
  WallToolCommand log;
  log.kind = WallToolCommand::kLog;
  log.lines = 3;
  ASSERT_EQ(Run(log), 0);
  // The backspace takes the blank before it away, so the two halves of the word are joined.
  EXPECT_EQ(out, "three oNEliNEr\nfour\nfive\n");
  // More lines than the log has: printing begins at its start.
  log.lines = 100;
  ASSERT_EQ(Run(log), 0);
  EXPECT_EQ(out, "one\ntwo \u2500\u2550\nthree oNEliNEr\nfour\nfive\n");

  FakeHost none;
  std::string printed;
  ASSERT_EQ(RunWallCommandTo(none, log, false, &printed), 0);
  EXPECT_EQ(printed, "no activity log\n");
  // Asking for the log must not create one.
  EXPECT_FALSE(none.dir.Exists("ZORPY1.LOG"));
}

// The log is read from its end: a long log costs a few reads, and a line
// longer than any the door writes is printed as far as the longest kept.
TEST_F(WallCommandsTest, LogReadsFromTheEndAndCutsALineLongerThanAnyKept) {
  // Longer than three of the 64 KiB blocks, so finding where it starts takes several steps
  // backwards.
  const std::string huge(200 * 1024, 'x');
  std::string log;
  while (log.size() < (8 << 20)) log += "an early line of the log\r\n";
  host.dir.Write("ZORPY1.LOG", log + huge + "\r\none\r\n\r\nthree");
  WallToolCommand command;
  command.kind = WallToolCommand::kLog;
  command.lines = 3;
  ASSERT_EQ(Run(command), 0);
  EXPECT_EQ(out, "one\n\nthree\n");
  // One block from the end holds the three line ends that are looked for, and a second read
  // fetches the 12 bytes to print. The eight megabytes before them are not touched.
  EXPECT_LE(host.files.Calls(FileCall::kRead, "ZORPY1.LOG"), 2);
  command.lines = 4;
  ASSERT_EQ(Run(command), 0);
  // The long line counts as one line and is cut to 65536 characters; its CR lies past the cut and
  // is dropped with the rest.
  EXPECT_EQ(out, std::string(64 * 1024, 'x') + "\none\n\nthree\n");
  // The fifth line from the end lies before the long one, so the search has to cross all of it
  // without counting a line inside.
  command.lines = 5;
  ASSERT_EQ(Run(command), 0);
  EXPECT_EQ(out, "an early line of the log\n" + std::string(64 * 1024, 'x') + "\none\n\nthree\n");

  // Still asks for five lines, more than any of these has. An empty file has no line, a lone LF is
  // one empty line, and a last line without an end counts when it holds something.
  for (const char* only : {"", "\n", "\r\n\r\n", "last"}) {
    host.dir.Write("ZORPY1.LOG", only);
    ASSERT_EQ(Run(command), 0);
    EXPECT_EQ(out, std::string(only) == "" ? "" : std::string(only) == "last" ? "last\n"
                   : std::string(only) == "\n" ? "\n" : "\n\n")
        << only;
  }
}

}  // namespace
}  // namespace zorpy
