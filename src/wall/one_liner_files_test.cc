/*
 * Checks the bytes of the wall's three one-liner files, then what a save, a clear and a start-up
 * leave on disk when they succeed, fail at a chosen step, are killed half way or run against each
 * other. Expected screens are built by hand from the constants at the top, and DatFileBytes,
 * AnsFileBytes and AscFileBytes, once checked against them, serve as the yardstick for the later
 * tests. Those run SaveOneLiner, ClearOneLiner or FinishCutShortSaves in temporary directories,
 * with failures and hooks set on named file calls. Kills and rival nodes are real forked
 * processes, since a lock and an unfinished change must outlive or shut out another process.
 */
#include "wall/one_liner_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <vector>

#include "door/activity_log.h"
#include "host/posix_clock.h"
#include "host/posix_input_wait.h"
#include "io/program_end.h"
#include "testing/fake_wall_log.h"
#include "testing/test_run.h"
#include "wall/one_liner_save.h"

namespace zorpy {
namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

// The frame constants below are built from this string while the program starts. Initialisation
// within one source file runs in order of definition, so it has to stay ahead of them.
const std::string E = "\x1b";
std::string N(char c, int n) { return std::string(static_cast<size_t>(n), c); }
const char kDot = '\xfa', kRule = '\xc4', kDouble = '\xcd';

// The screen colour is fixed at 15, so no test here varies it; the colour that does reach a file
// is the sequence passed as `ansi`.
OneLinerEntry Entry(std::string author, std::string text, std::string ansi,
                    bool centred) {
  return OneLinerEntry{std::move(author), std::move(text), 15, std::move(ansi),
                       centred};
}

// The lines of a file, split at CR LF; the last is what follows the last CR LF.
std::vector<std::string> SplitLines(const std::string& bytes) {
  // Bytes that end in CR LF give a last element that is empty: "a\r\nb\r\n" becomes "a", "b" and
  // "". The line counts in the tests include that element, which is how they tell a file with a
  // closing line end from one without.
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t at; (at = bytes.find("\r\n", start)) != std::string::npos;
       start = at + 2)
    lines.push_back(bytes.substr(start, at - start));
  lines.push_back(bytes.substr(start));
  return lines;
}

// What a terminal shows of a line: the line without its ESC [ ... sequences.
std::string Visible(const std::string& line) {
  std::string shown;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] != '\x1b') {
      shown += line[i];
      continue;
    }
    // The search skips the bracket, digits and semicolons and stops on the letter that ends the
    // sequence; the loop's own increment then steps past it. For ESC [0;1m followed by H, `i`
    // lands on the m and H is the next character looked at. A sequence with no final letter ends
    // the line there.
    i = line.find_first_not_of("[0123456789;", i + 1);  // on the final letter
    if (i == std::string::npos) break;
  }
  return shown;
}

// The cursor goes to the left edge and one column right before the first dot, so the frame starts
// in column 2 without a space being written. Visible drops both moves, which is why its count for
// this line is one less than for the bottom line.
const std::string kAnsTop =
    E + "[255D" + E + "[1C" + E + "[0;1;35m" + kDot + E + "[0m" + N(kRule, 2) +
    E + "[0;1;30m" + N(kRule, 20) + E + "[0m" + N(kRule, 1) + E + "[0;1m" +
    N(kDouble, 9) + E + "[0;1;34mZoRpY" + E + "[0;1;36m/" + E + "[0;1;33m*" +
    E + "[0;1;36m/" + E + "[0;1;34mOnES" + E + "[0;1m" + N(kDouble, 9) + E +
    "[0m" + N(kRule, 1) + E + "[0;1;30m" + N(kRule, 20) + E + "[0m" +
    N(kRule, 2) + E + "[0;1;35m" + kDot;
const std::string kAnsBottom =
    " " + E + "[0;1;35m" + kDot + E + "[0m" + N(kRule, 2) + E + "[0;1;30m" +
    N(kRule, 20) + E + "[0m" + N(kRule, 1) + E + "[0;1m" + N(kDouble, 30) + E +
    "[0m" + N(kRule, 1) + E + "[0;1;30m" + N(kRule, 20) + E + "[0m" +
    N(kRule, 2) + E + "[0;1;35m" + kDot + E + "[0m";
// The closing \x01 is written in colour 30, black, and the colour is then set back to bold white.
// The plain screen's prompt has one space less ahead of it, none after the colon, and no colours.
const std::string kAnsPrompt = E + "[0;1m" + N(' ', 26) +
                               "Press [EnTEr] to Continue: " + E +
                               "[0;30m\x01" + E + "[0;37;1m";
const std::string kAscTop = kDot + N(kRule, 22) + N(kDouble, 9) +
                            "ZoRpY/*/OnES" + N(kDouble, 9) + N(kRule, 23) +
                            kDot;
const std::string kAscBottom =
    kDot + N(kRule, 22) + N(kDouble, 30) + N(kRule, 23) + kDot;
const std::string kAscPrompt = N(' ', 25) + "Press [EnTEr] to Continue:\x01";

// "Hello" has 5 characters, so the pad is 40 - 5 div 2 = 38 spaces. The literals also fix where
// the pad goes: ahead of the colour sequence in the ANSI file, and with one more space after it in
// the plain screen.
TEST(OneLinerFilesTest, JaneDoesCentredHelloByteForByte) {
  OneLinerEntry entry = Entry("Jane Doe", "Hello", E + "[0;1m", true);
  const std::string pad(38, ' ');
  EXPECT_EQ(
      DatFileBytes(entry),
      "Jane Doe Wrote This ZoRpY/*/oNE \bliNEr..\r\n\r\n" + pad + "Hello\r\n");
  EXPECT_EQ(AnsFileBytes(entry),
            "\r\n" + E + "[0;30m" + E + "[2J" + E + "[H" + E + "[0;30m\x02\x05\r\n" +
                kAnsTop + "\r\n" + E + "[0;1;35m  Jane Doe " + E +
                "[0;1;35mSays" + E + "[0;1m...\r\n" + pad + E +
                "[0;1mHello\r\n" + kAnsBottom + "\r\n\r\n" + kAnsPrompt);
  EXPECT_EQ(AscFileBytes(entry),
            "\r\n\x02\x05\r\n" + kAscTop + "\r\n Jane Doe Says..\r\n" + pad +
                " Hello\r\n" + kAscBottom + "\r\n\r\n\r\n" + kAscPrompt);
  EXPECT_EQ(CentredText(entry), pad + "Hello");
}

TEST(OneLinerFilesTest, TheFramesFillColumnsTwoToSeventyNine) {
  // The parts add up to 1 + 2 + 20 + 1 + 9 + 12 + 9 + 1 + 20 + 2 + 1 = 78 characters, with 12 for
  // the title. Starting in column 2 they end in column 79, so the 80th stays free.
  EXPECT_EQ(Visible(kAnsTop).size(), 78u);
  // Holds only when the first visible character is a space, the one that stands in for the top
  // line's cursor move and makes the next count 79.
  EXPECT_EQ(Visible(kAnsBottom), " " + Visible(kAnsBottom).substr(1));
  EXPECT_EQ(Visible(kAnsBottom).size(), 79u);
  EXPECT_EQ(kAscTop.size(), 77u);
  EXPECT_EQ(kAscBottom.size(), 77u);
  std::vector<std::string> ans =
      SplitLines(AnsFileBytes(Entry("A", "B", "", false)));
  // Eight pieces: an empty line, the screen clear, top frame, author, text, bottom frame, an empty
  // line and the prompt without a line end. The plain screen has one more empty line before its
  // prompt, hence 9.
  ASSERT_EQ(ans.size(), 8u);
  EXPECT_EQ(ans[2], kAnsTop);
  EXPECT_EQ(ans[5], kAnsBottom);
  EXPECT_EQ(SplitLines(AscFileBytes(Entry("A", "B", "", false))).size(), 9u);
  EXPECT_EQ(SplitLines(DatFileBytes(Entry("A", "B", "", false))).size(),
            4u);  // ends in CR LF
}

TEST(OneLinerFilesTest, TheCentringPadAndTheColourOfTheTextLine) {
  // The rows take the pad to its ends: 78 characters give 40 - 39 = 1 space, and a single one
  // gives 40 - 0 = 40. Without centring nothing is added, even to a text of two spaces. The plain
  // screen's line has one space more in every row.
  struct Case {
    std::string text, ansi;
    bool centred;
    std::string dat, ans, asc;  // the text line of each file
  } cases[] = {
      {std::string(78, 'x'), E + "[0m", true, " " + std::string(78, 'x'),
       " " + E + "[0m" + std::string(78, 'x'), "  " + std::string(78, 'x')},
      {"!", E + "[0;1m", true, N(' ', 40) + "!", N(' ', 40) + E + "[0;1m!",
       N(' ', 41) + "!"},
      {"Hi", E + "[0;37;1m", false, "Hi", E + "[0;37;1mHi", " Hi"},
      {"  ", E + "[0;1;30m", false, "  ", E + "[0;1;30m  ", "   "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    OneLinerEntry entry = Entry("Jane Doe", c.text, c.ansi, c.centred);
    // The text is the third line of the DAT file, after the author and an empty line, but the
    // fifth of both screens, after an empty line, the control line, the top frame and the author.
    EXPECT_EQ(SplitLines(DatFileBytes(entry))[2], c.dat);
    EXPECT_EQ(CentredText(entry), c.dat);
    EXPECT_EQ(SplitLines(AnsFileBytes(entry))[4], c.ans);
    EXPECT_EQ(SplitLines(AscFileBytes(entry))[4], c.asc);
  }
}

// The three files of a directory, and of an entry, side by side.
std::string FilesIn(const TempDir& dir, const std::string& sub = "") {
  // `sub` is put straight in front of each name, so it must end in a slash, as "wall/" does. The
  // order DAT, ANS, ASC has to match FilesOf, or equal files would compare as different.
  return dir.Read(sub + "ZORPY1.DAT") + "|" + dir.Read(sub + "ZORPY1.ANS") +
         "|" + dir.Read(sub + "ZORPY1.ASC");
}
std::string FilesOf(const OneLinerEntry& entry) {
  return DatFileBytes(entry) + "|" + AnsFileBytes(entry) + "|" +
         AscFileBytes(entry);
}

// Whether a new open of the lock file can take the lock at once.
bool LockFree(const TempDir& dir, const std::string& lock = "ZORPY1.LCK") {
  // An flock belongs to the open file description, so a fresh open competes even with a lock held
  // by this same process. The lock taken as a probe goes again with the close. A lock file that
  // cannot be opened counts as not free.
  int fd = open((dir.path() + "/" + lock).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bool free = flock(fd, LOCK_EX | LOCK_NB) == 0;
  close(fd);
  return free;
}

struct SaveTest : ::testing::Test, TestRun {
  // Saves the entry; the exit code when the run ends, else -1.
  int Save(const OneLinerEntry& entry) {
    try {
      SaveOneLiner(io, log, entry);
    } catch (const ProgramEnd& end) {
      return end.exit_code;
    }
    // Success is -1 and not 0 because 0 is an exit code a run can really end with, as it does when
    // the time limit stops a save that waits for the lock.
    return -1;
  }
  std::string Files() { return FilesIn(host.dir); }

  FakeWallLog log{io};
};

TEST_F(SaveTest, ASaveWritesTheThreeFilesAndTheTwoLogLines) {
  OneLinerEntry entry = Entry("Jane Doe", "Hello", E + "[0;1m", true);
  EXPECT_EQ(Save(entry), -1);
  EXPECT_EQ(Files(), FilesOf(entry));
  EXPECT_EQ(log.Text(),
            "21:15 - Jane Doe has Written a New ZoRpY/*/oNE \bliNEr..\r\n" +
                std::string(38, ' ') + "Hello\r\n");
  // The lock file stays behind after a save, since deleting it would let two nodes hold locks on
  // different files of the same name. A temporary file left over would show up in this list too.
  EXPECT_EQ(host.dir.List(), (Names{"ZORPY1.ANS", "ZORPY1.ASC", "ZORPY1.DAT",
                                    "ZORPY1.LCK"}));
  EXPECT_TRUE(LockFree(host.dir));
}

TEST_F(SaveTest, AnAnonymousSaveSignsEveryFileAndTheLogLineAnonymously) {
  OneLinerEntry entry =
      Entry(std::string(kAnonymousAuthor), "Boo", E + "[0;34m", false);
  ASSERT_EQ(Save(entry), -1);
  const std::string anonymous = "An \"Anonymous\" ZoRpY Person";
  EXPECT_EQ(SplitLines(host.dir.Read("ZORPY1.DAT"))[0],
            anonymous + " Wrote This ZoRpY/*/oNE \bliNEr..");
  EXPECT_EQ(
      SplitLines(host.dir.Read("ZORPY1.ANS"))[3],
      E + "[0;1;35m  " + anonymous + " " + E + "[0;1;35mSays" + E + "[0;1m...");
  EXPECT_EQ(SplitLines(host.dir.Read("ZORPY1.ASC"))[3],
            " " + anonymous + " Says..");
  EXPECT_EQ(log.Text(),
            "21:15 - " + anonymous +
                " has Written a New ZoRpY/*/oNE \bliNEr..\r\nBoo\r\n");
}

TEST_F(SaveTest, ASecondSaveLeavesNoTraceOfTheFirstButInTheLog) {
  // The first text is longer than the second, and centred, so any of its bytes left in the files
  // would make the comparison fail. The log does grow: two lines for each save and the empty piece
  // after the last CR LF make 5.
  OneLinerEntry first =
      Entry("Jane Doe", std::string(70, 'a'), E + "[0;1;32m", true);
  OneLinerEntry second = Entry("Joe", "b", E + "[0m", false);
  ASSERT_EQ(Save(first), -1);
  ASSERT_EQ(Save(second), -1);
  EXPECT_EQ(Files(), FilesOf(second));
  std::vector<std::string> lines = SplitLines(log.Text());
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[1], CentredText(first));
  EXPECT_EQ(lines[3], "b");
}

TEST_F(SaveTest, LinkedFilesAreSavedAtTheirTargetsAndLockedThere) {
  // The links point at files that do not exist yet, so the save has to find their targets before
  // there is anything there. Renaming onto the link's own path would replace the link with a plain
  // file, which the is_symlink checks would catch.
  fs::create_directory(host.dir.path() + "/wall");
  for (const char* name : {"ZORPY1.DAT", "ZORPY1.ANS", "ZORPY1.ASC"})
    fs::create_symlink(std::string("wall/") + name,
                       host.dir.path() + "/" + name);
  OneLinerEntry entry = Entry("Jane Doe", "Shared", E + "[0;36m", false);
  ASSERT_EQ(Save(entry), -1);
  EXPECT_EQ(FilesIn(host.dir, "wall/"), FilesOf(entry));
  for (const char* name : {"ZORPY1.DAT", "ZORPY1.ANS", "ZORPY1.ASC"})
    EXPECT_TRUE(fs::is_symlink(host.dir.path() + "/" + name)) << name;
  // The lock belongs beside the real ZORPY1.DAT. One made in the node's directory would be private
  // to that node and keep no other out.
  EXPECT_FALSE(host.dir.Exists("ZORPY1.LCK"));
  EXPECT_EQ(host.dir.List(), (Names{"ZORPY1.ANS", "ZORPY1.ASC", "ZORPY1.DAT",
                                    "wall"}));
  EXPECT_TRUE(LockFree(host.dir, "wall/ZORPY1.LCK"));
}

// The descriptors this process has open, to see that a save leaks none.
int OpenDescriptors() {
  // Listing the directory opens a descriptor that is counted as well. It is there at each call, so
  // the difference between two counts is still right.
  int count = 0;
  for ([[maybe_unused]] const auto& entry :
       fs::directory_iterator("/proc/self/fd"))
    ++count;
  return count;
}

TEST_F(SaveTest, AFailureAtAnyStepEndsTheRunAndLeavesThePreviousOneLinerWhole) {
  struct Case {
    FileCall call;
    const char* name;
    int error;
    int code;
    const char* report;  // the file the one-line report names
    int nth = 1;
  } cases[] = {
      {FileCall::kResolve, "ZORPY1.ASC", ELOOP, 5, "opening ZORPY1.ASC"},
      {FileCall::kOpen, "ZORPY1.LCK", EACCES, 5, "opening ZORPY1.LCK"},
      {FileCall::kLock, "ZORPY1.LCK", ENOLCK, 5, "opening ZORPY1.LCK"},
      {FileCall::kCreateTemp, "ZORPY1.ANS", EACCES, 5, "opening ZORPY1.ANS"},
      {FileCall::kCreateTemp, "ZORPY1.ASC", EMFILE, 4, "opening ZORPY1.ASC"},
      {FileCall::kWrite, "ZORPY1.DAT", ENOSPC, 101, "writing ZORPY1.DAT"},
      {FileCall::kWrite, "ZORPY1.ANS", EIO, 100, "writing ZORPY1.ANS"},
      {FileCall::kWrite, "ZORPY1.ASC", EFBIG, 101, "writing ZORPY1.ASC"},
      // The log's two lines fail in the log itself, as its writes do.
      {FileCall::kWrite, "ZORPY1.LOG", ENOSPC, 101, "writing ZORPY1.LOG"},
      {FileCall::kWrite, "ZORPY1.LCK", EDQUOT, 101, "writing ZORPY1.LCK"},
      {FileCall::kSync, "ZORPY1.DAT", EIO, 100, "writing ZORPY1.DAT"},
      {FileCall::kClose, "ZORPY1.ANS", EDQUOT, 101, "closing ZORPY1.ANS"},
      {FileCall::kClose, "ZORPY1.ASC", EBADF, 5, "closing ZORPY1.ASC"},
      {FileCall::kRename, "ZORPY1.ANS", EACCES, 5, "closing ZORPY1.ANS"},
      {FileCall::kRename, "ZORPY1.DAT", EBUSY, 5, "closing ZORPY1.DAT"},
      {FileCall::kRename, "ZORPY1.ASC", EIO, 100, "closing ZORPY1.ASC"},
  };
  // The rows follow a save from finding the files to its last rename. Renames run ANS, DAT, ASC,
  // so a failure at the first has nothing to put back, at the second one file, and at the third
  // two, copied from the old files held open. A failed sync is reported as writing and a failed
  // rename as closing.
  OneLinerEntry previous = Entry("Jane Doe", "The old one", E + "[0;35m", true);
  OneLinerEntry next =
      Entry("Joe Bloggs", "The new one, never seen", E + "[0m", false);
  ASSERT_EQ(Save(previous), -1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.report);
    TestRun failing_run;
    FakeHost& failing = failing_run.host;
    for (const char* name : {"ZORPY1.DAT", "ZORPY1.ANS", "ZORPY1.ASC"})
      failing.dir.Write(name, host.dir.Read(name));
    // The fake log does not write through the host's files, so a failure set on a file call would
    // not reach it; it has its own switch.
    bool log_fails = std::string_view(c.name) == "ZORPY1.LOG";
    if (!log_fails) failing.files.Fail(c.call, c.name, c.error, c.nth);
    // Counted after the run and its host are set up, so that what they hold open is in both counts
    // and only a descriptor the save leaves behind makes a difference.
    int descriptors = OpenDescriptors();
    int code = -1;
    {
      Layer& layer = failing_run.io;
      FakeWallLog failing_log(layer);
      if (log_fails) failing_log.FailAppend(c.error, c.nth);
      try {
        SaveOneLiner(layer, failing_log, next);
      } catch (const ProgramEnd& end) {
        code = end.exit_code;
      }
    }
    EXPECT_EQ(code, c.code);
    EXPECT_EQ(FilesIn(failing.dir), FilesOf(previous));
    ASSERT_EQ(failing.console.reports.size(), 1u);
    EXPECT_NE(failing.console.reports[0].find(std::to_string(c.code) + " " +
                                              c.report),
              std::string::npos)
        << failing.console.reports[0];
    // Failures that come before the lock file is opened leave none, later ones leave it in place,
    // so it is taken out of the list before comparing. What remains must be the three files, with
    // no temporary file beside them.
    Names left = failing.dir.List();
    std::erase(left, "ZORPY1.LCK");
    EXPECT_EQ(left, (Names{"ZORPY1.ANS", "ZORPY1.ASC", "ZORPY1.DAT"}))
        << "temporary files";
    EXPECT_EQ(OpenDescriptors(), descriptors);
    EXPECT_TRUE(!failing.dir.Exists("ZORPY1.LCK") || LockFree(failing.dir));
  }
}

TEST_F(SaveTest, AHeldLockIsWaitedForTenSecondsAtMostThenFailsWith5) {
  const struct {
    const char* what;
    bool replaced;      // the lock file is deleted and made anew, then held
    int32_t time_left;  // seconds
    int code;
    int64_t waited_ms;  // on the door's clock, at least
  } cases[] = {
      {"held", false, 3600, 5, 10000},
      {"deleted and held anew", true, 3600, 5, 10000},
      {"the time limit comes first", false, 3, 0, 3000},
  };
  OneLinerEntry previous = Entry("Jane Doe", "The old one", E + "[0;35m", true);
  ASSERT_EQ(Save(previous), -1);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TestRun other_run;
    FakeHost& other = other_run.host;
    for (const char* name : {"ZORPY1.DAT", "ZORPY1.ANS", "ZORPY1.ASC"})
      other.dir.Write(name, host.dir.Read(name));
    // Made here because `hold` opens the file without creating it.
    other.dir.Write("ZORPY1.LCK", "");
    std::string lock_path = other.dir.path() + "/ZORPY1.LCK";
    int holder = -1;
    // The lock lasts as long as the descriptor in `holder`, which stays open until the save has
    // ended. An ASSERT inside the lambda returns from the lambda only, not from the test.
    auto hold = [&] {
      holder = open(lock_path.c_str(), O_RDONLY | O_CLOEXEC);
      ASSERT_GE(holder, 0);
      ASSERT_EQ(flock(holder, LOCK_EX | LOCK_NB), 0);
    };
    if (c.replaced) {
      // Another node deletes the lock file and takes a new one just before
      // this save locks the old.
      other.files.Before(FileCall::kLock, "ZORPY1.LCK", [&] {
        // The save then gets its lock on the deleted file at once, but finds that the name now
        // belongs to another file. It must drop that lock and wait for the new one, which is held,
        // so this row also ends after ten seconds.
        fs::remove(lock_path);
        other.dir.Write("ZORPY1.LCK", "");
        hold();
      });
    } else {
      hold();
    }
    int code = -1;
    {
      Layer& layer = other_run.io;
      // With 3 seconds left, the guards run between the one-second steps of the wait end the visit
      // first, with code 0 and no report about the lock file. The other rows leave an hour, so the
      // lock's own limit of 10000 ms decides.
      layer.guards.TimeLeft = c.time_left;
      layer.guards.LastClock = ElapsedClock(*layer.env.clock);
      FakeWallLog other_log(layer);
      try {
        SaveOneLiner(layer, other_log, Entry("Joe Bloggs", "Never", E + "[0m", false));
      } catch (const ProgramEnd& end) {
        code = end.exit_code;
      }
    }
    close(holder);
    EXPECT_EQ(code, c.code);
    EXPECT_GE(other.clock.now_ms(), c.waited_ms);
    // The wait goes in steps of at most 1000 ms, each cut to the time left, so the virtual clock
    // may pass the limit by no more than a step.
    EXPECT_LE(other.clock.now_ms(), 11000);
    EXPECT_EQ(FilesIn(other.dir), FilesOf(previous));
    if (c.code == 5) {
      ASSERT_EQ(other.console.reports.size(), 1u);
      EXPECT_NE(other.console.reports[0].find("5 opening ZORPY1.LCK"), std::string::npos);
    }
  }
}

TEST(CutShortSaveTest, ASaveKilledBetweenItsRenamesIsFinishedByAnotherNodesStart) {
  TempDir dir;
  for (const char* sub : {"wall", "nodes/1", "node2"})
    fs::create_directories(dir.path() + "/" + sub);
  OneLinerEntry previous = Entry("Jane Doe", "The old one", E + "[0;35m", true);
  OneLinerEntry next = Entry("Joe Bloggs", "The new one", E + "[0m", false);
  dir.Write("wall/ZORPY1.DAT", DatFileBytes(previous));
  dir.Write("wall/ZORPY1.ANS", AnsFileBytes(previous));
  dir.Write("wall/ZORPY1.ASC", AscFileBytes(previous));
  // Node 1 reaches the wall by relative links, node 2 by absolute ones, so
  // that the two name its files by different paths.
  for (const char* name : {"ZORPY1.DAT", "ZORPY1.ANS", "ZORPY1.ASC"}) {
    fs::create_symlink(std::string("../../wall/") + name, dir.path() + "/nodes/1/" + name);
    fs::create_symlink(dir.path() + "/wall/" + name, dir.path() + "/node2/" + name);
  }

  // The child ends through _exit inside the hook, so no destructor runs and nothing is put back,
  // as in a kill. The kernel drops its lock, while the list in the lock file and the temporary
  // files not yet renamed stay. If the hook were not reached, the child would exit with 0 and the
  // status check would fail.
  pid_t pid = fork();
  if (pid == 0) {
    TestRun node(dir.path() + "/nodes/1");
    node.host.files.Before(FileCall::kRename, "ZORPY1.DAT", [] { _exit(9); });  // the second
    Layer& layer = node.io;
    FakeWallLog log(layer);
    SaveOneLiner(layer, log, next);
    _exit(0);
  }
  ASSERT_GT(pid, 0);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 9) << "killed mid-save";
  EXPECT_EQ(dir.Read("wall/ZORPY1.ANS"), AnsFileBytes(next));
  EXPECT_EQ(dir.Read("wall/ZORPY1.DAT"), DatFileBytes(previous)) << "not renamed yet";

  // The list names files by their entry in the wall's directory, not by a path, so node 2 can
  // finish the change although its links differ from node 1's.
  PosixFiles files(dir.path() + "/node2");
  FinishCutShortSaves(files, nullptr);
  EXPECT_EQ(FilesIn(dir, "wall/"), FilesOf(next));
  EXPECT_EQ(dir.Read("wall/ZORPY1.LCK"), "");
}

TEST(CutShortSaveTest, AClearKilledBetweenItsRemovalsIsFinishedByTheNextStart) {
  TempDir dir;
  OneLinerEntry previous = Entry("Jane Doe", "The old one", E + "[0;35m", true);
  dir.Write("ZORPY1.DAT", DatFileBytes(previous));
  dir.Write("ZORPY1.ANS", AnsFileBytes(previous));
  dir.Write("ZORPY1.ASC", AscFileBytes(previous));

  pid_t pid = fork();
  if (pid == 0) {
    TestRun node(dir.path());
    // A clear removes ANS, then ASC, then DAT. Stopping ahead of the second leaves the ANSI screen
    // gone and the other two in place, with the list still naming all three steps.
    node.host.files.Before(FileCall::kRemove, "ZORPY1.ASC", [] { _exit(9); });  // after the ANS
    ClearOneLiner(node.io);
    _exit(0);
  }
  ASSERT_GT(pid, 0);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 9) << "killed mid-clear";
  EXPECT_FALSE(dir.Exists("ZORPY1.ANS"));
  EXPECT_TRUE(dir.Exists("ZORPY1.ASC")) << "not removed yet";

  PosixFiles files(dir.path());
  FinishCutShortSaves(files, nullptr);
  for (const char* name : {"ZORPY1.ANS", "ZORPY1.ASC", "ZORPY1.DAT"})
    EXPECT_FALSE(dir.Exists(name)) << name;
  EXPECT_EQ(dir.Read("ZORPY1.LCK"), "");
}

// Lists another user of the wall's directory could write: none makes the
// door touch anything, in the wall or out of it. Each is found at start-up
// and by a save, is cleared with one line in the system log, and the save
// goes on. The wall is reached by links, as from a node directory.
TEST(HostileListTest, AListThatNamesAnythingButTheWallsOwnFilesIsClearedAndNothingDone) {
  OneLinerEntry previous = Entry("Jane Doe", "The old one", E + "[0;35m", true);
  OneLinerEntry next = Entry("Joe Bloggs", "The new one", E + "[0m", false);
  // A list is this heading, one line for each step and a closing "end". Rows that are to be
  // refused for what they name keep that form, so that the name and not a broken layout is what is
  // tested.
  const std::string head = "zorpy pending list 1\n";
  const std::string temp = ".ZORPY1.ANS.0123456789abcdef.tmp";
  // Built by count, because a string made from the literal "\0" would be empty.
  const std::string nul(1, '\0');
  // Each list, given the directory that holds the wall and the victim.
  const struct {
    const char* what;
    std::function<std::string(const TempDir& outside)> list;
  } cases[] = {
      {"an absolute path",
       [&](const TempDir& outside) {
         return head + "remove " + outside.path() + "/VICTIM none\nend\n";
       }},
      {"a path up and out", [&](const TempDir&) { return head + "remove ../VICTIM none\nend\n"; }},
      {"the log", [&](const TempDir&) { return head + "remove ZORPY1.LOG none\nend\n"; }},
      {"the old list of paths",
       [&](const TempDir& outside) {
         return "=" + outside.path() + "/VICTIM" + nul + "+ZORPY1.ANS" + nul + "-" + nul +
                "+ZORPY1.LOG" + nul + "end";
       }},
      {"a list older than the files",
       [&](const TempDir& outside) {
         // Its temporary file is there, but not as the list has it.
         outside.Write("wall/" + temp, "stale");
         // Device, inode and length are the file's own, 5 being the length of "stale", so a check
         // of those three alone would let the temporary file pass. The list also gives the target
         // as "none" while the wall has a ZORPY1.ANS.
         struct stat st;
         stat((outside.path() + "/wall/" + temp).c_str(), &st);
         return head + "rename " + temp + " " + std::to_string(st.st_dev) + "," +
                std::to_string(st.st_ino) + ",5,1 ZORPY1.ANS none\nend\n";
       }},
  };
  // The two ways in reach the list differently: start-up through FinishCutShortSaves, which tries
  // the lock once, and a save through SaveLock, which clears the list before its own change
  // begins.
  for (bool by_save : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (by_save ? ", by a save" : ", at start-up"));
      TempDir outside;
      TestRun run;
      FakeHost& host = run.host;
      outside.Write("VICTIM", "kept");
      fs::create_directory(outside.path() + "/wall");
      for (const char* name : {"ZORPY1.DAT", "ZORPY1.ANS", "ZORPY1.ASC", "ZORPY1.LOG"})
        fs::create_symlink(outside.path() + "/wall/" + name, host.dir.path() + "/" + name);
      outside.Write("wall/ZORPY1.DAT", DatFileBytes(previous));
      outside.Write("wall/ZORPY1.ANS", AnsFileBytes(previous));
      outside.Write("wall/ZORPY1.ASC", AscFileBytes(previous));
      outside.Write("wall/ZORPY1.LOG", "the log\r\n");
      outside.Write("wall/ZORPY1.LCK", c.list(outside));
      if (by_save) {
        Layer& layer = run.io;
        FakeWallLog log(layer);
        SaveOneLiner(layer, log, next);
      } else {
        FinishCutShortSaves(host.files, &host.system_log);
      }
      EXPECT_EQ(FilesIn(outside, "wall/"), FilesOf(by_save ? next : previous));
      // Holds after a save too, since the fake log keeps its lines out of the wall's directory.
      EXPECT_EQ(outside.Read("wall/ZORPY1.LOG"), "the log\r\n");
      EXPECT_EQ(outside.Read("wall/ZORPY1.LCK"), "");
      EXPECT_EQ(outside.Read("VICTIM"), "kept");
      EXPECT_EQ(outside.List(), (Names{"VICTIM", "wall"}));
      ASSERT_EQ(host.system_log.failures.size(), 1u);
      EXPECT_NE(host.system_log.failures[0].find("ZORPY1.LCK held a pending list that was void"),
                std::string::npos)
          << host.system_log.failures[0];
    }
  }
}

// A lock file that is a link is no lock: the save is refused, and nothing
// is made or truncated where the link points.
TEST_F(SaveTest, ALockFileThatIsALinkIsRefusedWith5AndTruncatesNothing) {
  OneLinerEntry previous = Entry("Jane Doe", "The old one", E + "[0;35m", true);
  ASSERT_EQ(Save(previous), -1);
  TempDir outside;
  outside.Write("SECRET", "root only");
  for (const std::string& target : {outside.path() + "/SECRET", outside.path() + "/NEW"}) {
    SCOPED_TRACE(target);
    // Removes the directory entry and not what a link points at: the lock file of the first save
    // in round one, the link itself in round two.
    fs::remove(host.dir.path() + "/ZORPY1.LCK");
    fs::create_symlink(target, host.dir.path() + "/ZORPY1.LCK");
    host.console.reports.clear();
    host.system_log.failures.clear();
    // Start-up returns without a word when the lock file cannot be opened, so the single failure
    // counted below comes from the save.
    FinishCutShortSaves(host.files, &host.system_log);
    EXPECT_EQ(Save(Entry("Joe Bloggs", "Never", E + "[0m", false)), 5);
    EXPECT_EQ(Files(), FilesOf(previous));
    EXPECT_EQ(outside.Read("SECRET"), "root only");
    // In the second round the link's target does not exist, and opening through the link with the
    // create flag would have made NEW here.
    EXPECT_EQ(outside.List(), Names{"SECRET"});
    ASSERT_EQ(host.system_log.failures.size(), 1u);
    EXPECT_EQ(host.system_log.failures[0],
              "* Error 5 opening ZORPY1.LCK: a symbolic link, which is never followed there - "
              "Program Aborted!");
    EXPECT_EQ(host.console.reports[0], host.system_log.failures[0]);
  }
}

TEST_F(SaveTest, AFailedFirstSaveLeavesNoOneLinerAtAll) {
  // ASC is renamed last, so ANS and DAT are already in place when it fails. There was no earlier
  // file to hold open for either, and undoing the change means removing them again, not copying
  // anything back.
  host.files.Fail(FileCall::kRename, "ZORPY1.ASC", EIO);
  EXPECT_EQ(Save(Entry("Jane Doe", "First", E + "[0m", false)), 100);
  EXPECT_FALSE(host.dir.Exists("ZORPY1.ANS"));
  EXPECT_FALSE(host.dir.Exists("ZORPY1.DAT"));
  EXPECT_FALSE(host.dir.Exists("ZORPY1.ASC"));
}

// Saves from many processes at once into one directory, each process with its
// own files and log: every save holds the lock from its first log line to its
// last rename, so the log pairs its lines and the files are the last pair's.
// The fake clock's date and time with real waits, for doors in processes
// of their own that wait for each other.
class RealWaits : public Clock, public InputWait {
 public:
  explicit RealWaits(FakeClock* date) : date_(date) {}
  // The date stays the fake clock's, so every log line starts with the same 21:15 and can be
  // compared exactly, while the monotonic time is real and the ten-second limit on the lock is
  // measured truly between processes.
  LocalTime Now() override { return date_->Now(); }
  int64_t UtcSeconds() override { return date_->UtcSeconds(); }
  int64_t MonotonicMs() override { return real_.MonotonicMs(); }
  void Sleep(int ms) override { real_.Sleep(ms); }
  void WaitForInput(int timeout_ms) override { real_wait_.WaitForInput(timeout_ms); }

 private:
  FakeClock* date_;
  PosixClock real_;
  PosixInputWait real_wait_{{}};
};

// A node on a shared wall whose waits are real: FakeHost's doubles with the
// files in `wall` and the real waits in place of the virtual clock's.
struct RealWaitsNode {
  explicit RealWaitsNode(const std::string& wall) : fake(wall) {
    fake.files.WaitForLocksOn(nullptr);
  }
  Env env() {
    Env env = fake.env();
    env.clock = &waits;
    env.input = &waits;
    // Without a system log a void list would be cleared with no line written, as the code that
    // finishes changes checks for null.
    env.system_log = nullptr;
    return env;
  }

  // Has to stay ahead of `line` and `waits`: members are initialised in this order, and both refer
  // to parts of it.
  FakeHost fake;
  FakeLine& line = fake.line;
  RealWaits waits{&fake.clock};
};

TEST(ConcurrentSaveTest, SavesFromManyNodesAtOnceNeverMix) {
  constexpr int kNodes = 24, kSavesEach = 3;
  TempDir dir;
  // Depends on nothing but its two numbers, so the parent can rebuild the exact entry from what a
  // log line says. The longest text, save 2 of node 23, is 20 characters and 43 equals signs, 63
  // in all and within the limit of 78.
  auto entry_of = [](int node, int save) {
    std::string name = "Node " + std::to_string(node);
    std::string text = "Save " + std::to_string(save) + " from node " +
                       std::to_string(node) + " " +
                       std::string(node + 10 * save, '=');
    return Entry(name, text, E + "[0;3" + std::to_string(node % 8) + "m",
                 node % 2 == 0);
  };

  int start[2];
  ASSERT_EQ(pipe(start), 0);
  std::vector<pid_t> children;
  for (int node = 0; node < kNodes; ++node) {
    pid_t pid = fork();
    if (pid == 0) {
      close(start[1]);
      char byte;
      // The read returns 0 only once every copy of the pipe's write end is closed, so each child
      // closes its own first and the parent's close lets them go. Any other result makes the child
      // exit with 3, which fails the status check.
      int code = read(start[0], &byte, 1) == 0 ? 0 : 3;  // waits for the start
      {
        // The nodes wait for each other's locks in real time.
        BasicTestRun<RealWaitsNode> node_run(dir.path());
        Layer& layer = node_run.io;
        layer.guards.TimeLeft = 3600;
        layer.guards.LastClock = ElapsedClock(*layer.env.clock);
        ActivityLog node_log(layer);
        try {
          node_log.Open();
          for (int save = 0; save < kSavesEach; ++save)
            SaveOneLiner(layer, node_log, entry_of(node, save));
        } catch (const ProgramEnd& end) {
          code = end.exit_code;
        }
      }
      // Leaves without running the exit handlers and test state copied from the parent. The block
      // above has ended by then, so the node's own objects are already destroyed.
      _exit(code);
    }
    ASSERT_GT(pid, 0);
    children.push_back(pid);
  }
  close(start[0]);
  close(start[1]);  // all start together
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }

  std::vector<std::string> lines = SplitLines(dir.Read("ZORPY1.LOG"));
  ASSERT_EQ(lines.back(), "");
  lines.pop_back();
  // The log's header, written once by whichever node made the log.
  constexpr size_t kHeaderLines = 5;
  ASSERT_GE(lines.size(), kHeaderLines);
  EXPECT_EQ(lines[kHeaderLines - 1], kLogRule);
  lines.erase(lines.begin(), lines.begin() + kHeaderLines);
  // 24 nodes with 3 saves each and 2 lines a save make 144 lines.
  ASSERT_EQ(lines.size(), 2u * kNodes * kSavesEach);
  std::set<std::pair<int, int>> seen;
  OneLinerEntry last;
  // The node number starts at character 13, after "21:15 - " (8) and "Node " (5). The start is
  // capped at the line's length because substr throws beyond it, and a short line should fail the
  // comparison instead.
  for (size_t i = 0; i < lines.size(); i += 2) {
    // Which save the pair says it is; then its lines must be exactly that
    // save's.
    int node = std::atoi(
        lines[i].substr(std::min<size_t>(13, lines[i].size())).c_str());
    size_t save_at = lines[i + 1].find("Save ");
    ASSERT_NE(save_at, std::string::npos) << lines[i + 1];
    // Reads one digit, enough for saves 0 to 2; with more than ten saves a node this would have to
    // read a whole number.
    int save = lines[i + 1][save_at + 5] - '0';
    EXPECT_EQ(lines[i], "21:15 - Node " + std::to_string(node) +
                            " has Written a New ZoRpY/*/oNE \bliNEr..");
    last = entry_of(node, save);
    EXPECT_EQ(lines[i + 1], CentredText(last)) << "line " << i + 1;
    // The insert reports false for a pair already seen, so a save logged twice is caught here and,
    // with the line count fixed, a lost one as well.
    EXPECT_TRUE(seen.insert({node, save}).second) << lines[i + 1];
  }
  EXPECT_EQ(seen.size(), size_t{kNodes * kSavesEach});
  // The log is appended to under the same lock as the renames, so the last pair in the log must
  // belong to the save that wrote the files last. Files from two saves, or a log written outside
  // the lock, would break this.
  EXPECT_EQ(FilesIn(dir), FilesOf(last));
  EXPECT_EQ(dir.List(), (Names{"ZORPY1.ANS", "ZORPY1.ASC", "ZORPY1.DAT",
                               "ZORPY1.LCK", "ZORPY1.LOG"}));
}

}  // namespace
}  // namespace zorpy
