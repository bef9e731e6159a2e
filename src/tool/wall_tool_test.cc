// zorpy-wall itself, as a sysop runs it from a shell: wrong arguments,
// a save of the door's in progress, a write that fails, links followed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "testing/sanitizers.h"
#include "testing/test_door_process.h"
#include "testing/test_temp_dir.h"

namespace zorpy {
namespace {

namespace fs = std::filesystem;

constexpr int kTimeoutMs = 20000;
// Left without the log, because a set adds its log line before it has the lock, and a comparison
// over kWallFiles would then fail while the wall itself is unchanged.
const std::vector<std::string> kOneLinerFiles = {"ZORPY1.ANS", "ZORPY1.ASC", "ZORPY1.DAT"};
const std::vector<std::string> kWallFiles = {"ZORPY1.ANS", "ZORPY1.ASC", "ZORPY1.DAT",
                                             "ZORPY1.LOG"};

DoorOptions KeepErrors() {
  DoorOptions options;
  options.keep_errors = true;
  return options;
}

std::string Wall(const TempDir& dir, const std::vector<std::string>& names = kWallFiles) {
  std::string all;
  for (const std::string& name : names) all += name + ":" + dir.Read(name) + "|";
  return all;
}

// Runs the tool to its end in `directory`; its exit code, or -1.
int RunTool(const std::string& directory, const std::vector<std::string>& args,
            std::string* printed = nullptr, const DoorOptions& options = KeepErrors()) {
  // The tool's output comes first and its error text after it, whatever order they were written
  // in. `printed` is replaced, so callers can reuse one string.
  DoorProcess tool(ZORPY_WALL_BINARY, directory, args, options);
  std::optional<int> code = tool.WaitForExit(kTimeoutMs);
  if (printed) *printed = tool.received() + tool.errors();
  return code.value_or(-1);
}

TEST(WallToolTest, BadArgumentsExitTwoWithOneLineAndNothingChanged) {
  TempDir dir;
  ASSERT_EQ(RunTool(dir.path(), {"set", "--text", "the one before"}), 0);
  const std::string before = Wall(dir);
  // Some lists fail in the parser, others on the disk: a directory that does not exist, ZORPY1.DAT
  // given as an area though it is a file, an ID without a record. All must end alike, without even
  // a line in the log, which is part of `before`.
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"paint"},
      {"set"},
      {"set", "--text"},
      {"set", "--text", ""},
      {"set", "--text", std::string(79, 'x')},
      {"set", "--text", "tab\there"},
      {"set", "--text", "caf\xc3\xa9"},
      {"set", "--text", "ok", "--colour", "0"},
      {"set", "--text", "ok", "--colour", "16"},
      {"set", "--text", "ok", "--colour", "7x"},
      {"set", "--text", "ok", "--author", "Jane", "--anonymous"},
      {"set", "--text", "ok", "--author", ""},
      {"set", "--text", "ok", "--plain"},
      {"show", "--centre"},
      {"clear", "now"},
      {"log", "-n", "0"},
      {"log", "-n", "ten"},
      {"-d"},
      {"-d", "no such directory", "clear"},
      {"clear", "-d", "."},
      {"ibol"},
      {"ibol", "--area", "no such directory", "--address", "21:1/100", "--origin", "o",
       "--board", "b"},
      {"ibol", "--area", "ZORPY1.DAT", "--address", "21:1/100", "--origin", "o", "--board",
       "b"},
      {"ibol", "--area", ".", "--address", "21:1/100@fsxnet", "--origin", "o", "--board", "b"},
      {"history", "--last", "0"},
      {"history", "--json", "x"},
      {"delete"},
      {"restore", "xyz"},
      {"delete", "abcd"},  // no such record
      {"restore", "0123456789abcdef"},
      {"set", "--text", "a", "--text", "b"},
      {"set", "--text", "a", "--colour", "3", "--color", "4"},
      {"--help", "show"},
  };
  for (const auto& args : cases) {
    std::string said;
    std::string shown;
    for (const std::string& arg : args) shown += "[" + arg + "] ";
    SCOPED_TRACE(shown);
    EXPECT_EQ(RunTool(dir.path(), args, &said), 2);
    EXPECT_EQ(said.rfind("zorpy-wall: ", 0), 0u) << said;
    // The first line end must be the last character, so two lines fail and so does a line without
    // its end. Empty output would pass here, as find gives npos and size() - 1 wraps round to the
    // same value; the check before this one rules that out.
    EXPECT_EQ(said.find('\n'), said.size() - 1) << "one line: " << said;
    EXPECT_EQ(Wall(dir), before);
  }
}

TEST(WallToolTest, SetWaitsForASaveInProgressAndThenReplacesTheWall) {
  TempDir dir;
  ASSERT_EQ(RunTool(dir.path(), {"set", "--text", "first"}), 0);
  const std::string before = Wall(dir, kOneLinerFiles);
  // Held by this process alone: the tool must not inherit it.
  int lock = open((dir.path() + "/ZORPY1.LCK").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(lock, 0);
  // flock belongs to the open file, not to the process. A descriptor inherited by the tool would
  // keep the lock alive after the close below, and the tool would wait for a lock it holds itself.
  ASSERT_EQ(flock(lock, LOCK_EX), 0);
  DoorProcess tool(ZORPY_WALL_BINARY, dir.path(), {"set", "--text", "second", "--centre"},
                   KeepErrors());
  // The tool's own log line goes out before it takes the lock; while the lock
  // is held it keeps trying and the wall stays as it was.
  auto sets_logged = [&] {
    // Reads the log afresh at each call and looks for two entries, one from the set of "first" and
    // one from "second". ++at moves one character past a match, or find would return the same one
    // for ever.
    std::string log = dir.Read("ZORPY1.LOG");
    size_t count = 0;
    for (size_t at = 0; (at = log.find("The Sysop Set a New", at)) != std::string::npos; ++at)
      ++count;
    return count == 2;
  };
  EXPECT_TRUE(tool.ReadUntilDone(sets_logged, kTimeoutMs)) << tool.Ending();
  EXPECT_FALSE(tool.Ended());
  EXPECT_EQ(Wall(dir, kOneLinerFiles), before);
  close(lock);
  EXPECT_EQ(tool.WaitForExit(kTimeoutMs), 0) << tool.errors();
  // (80 - 6) / 2 is 37, the left margin that puts the six letters of "second" in the middle of 80
  // columns.
  EXPECT_NE(dir.Read("ZORPY1.DAT").find(std::string(37, ' ') + "second"), std::string::npos);
}

TEST(WallToolTest, AWriteOverTheFileSizeLimitExitsWithTheDosNumberAndKeepsTheWall) {
  TempDir dir;
  // The log is a device the limit does not touch, so that the save's own
  // files are where the limit is met.
  fs::create_symlink("/dev/null", dir.path() + "/ZORPY1.LOG");
  ASSERT_EQ(RunTool(dir.path(), {"set", "--text", "the one before"}), 0);
  const std::string before = Wall(dir);
  DoorOptions options = KeepErrors();
  options.file_size_limit = 200;  // the new ZORPY1.DAT fits, ZORPY1.ANS not
  std::string said;
  // ZORPY1.DAT would have fitted in the 200 bytes, yet it must keep its old contents too: one file
  // that cannot be written stops the whole save, and no .tmp file may be left behind.
  EXPECT_EQ(RunTool(dir.path(), {"set", "--text", "the next one"}, &said, options), 101);
  EXPECT_NE(said.find("* Error 101 writing ZORPY1.ANS"), std::string::npos) << said;
  EXPECT_EQ(Wall(dir), before);
  for (const std::string& name : dir.List()) EXPECT_FALSE(name.ends_with(".tmp")) << name;
}

TEST(WallToolTest, WorksOnTheWallDirectoryThroughTheNodesLinksFoundIgnoringCase) {
  TempDir root;
  fs::create_directory(root.path() + "/wall");
  fs::create_directory(root.path() + "/node1");
  // The links point at nothing yet, so the first set has to create the files through them, under
  // the spelling each link has.
  for (std::string name : {"zorpy1.dat", "Zorpy1.Ans", "ZORPY1.asc"})
    fs::create_symlink("../wall/" + name, root.path() + "/node1/" + name);
  ASSERT_EQ(RunTool(root.path(), {"-d", "node1", "set", "--text", "linked", "--anonymous"}), 0);
  EXPECT_NE(root.Read("wall/zorpy1.dat").find("linked"), std::string::npos);
  EXPECT_NE(root.Read("wall/Zorpy1.Ans").find("linked"), std::string::npos);
  // A rename onto the link's own name would have put a plain file in its place and cut the node
  // off from the wall.
  EXPECT_TRUE(fs::is_symlink(root.path() + "/node1/zorpy1.dat"));
  // The lock lies beside the real files and not in node1, so two nodes linked to one wall wait for
  // the same lock.
  EXPECT_TRUE(root.Exists("wall/ZORPY1.LCK"));

  std::string printed;
  ASSERT_EQ(RunTool(root.path() + "/node1", {"show"}, &printed), 0);
  EXPECT_NE(printed.find("linked\n"), std::string::npos) << printed;
  EXPECT_NE(printed.find("Author: An \"Anonymous\" ZoRpY Person\n"), std::string::npos);

  ASSERT_EQ(RunTool(root.path(), {"-d", "node1", "log", "-n", "1"}, &printed), 0);
  EXPECT_EQ(printed, "\u2500" + [] {
    std::string rule;
    for (int i = 1; i < 78; ++i) rule += "\u2500";
    return rule;
  }() + "\n");
}

// The ids `history` prints, newest first.
std::vector<std::string> HistoryIds(const std::string& directory) {
  std::string printed;
  // EXPECT and not ASSERT: a fatal assertion returns without a value, which a function returning a
  // vector cannot do.
  EXPECT_EQ(RunTool(directory, {"history"}, &printed), 0);
  std::vector<std::string> ids;
  std::istringstream lines(printed);
  // A line starts with two characters, such as the "* " checked further down, and then the 16
  // digits of the ID. A line of fewer than two characters would make substr throw; no output at
  // all gives an empty list.
  for (std::string line; std::getline(lines, line);) ids.push_back(line.substr(2, 16));
  return ids;
}

TEST(WallToolTest, DeleteAndRestoreTheOneOnTheWallAndAnOlderOne) {
  TempDir dir, expected;
  dir.Write("ZORPY1.HIS", "");  // the wall keeps a history
  for (const char* text : {"first", "second", "third"})
    ASSERT_EQ(RunTool(dir.path(), {"set", "--text", text, "--colour", "11"}), 0);
  ASSERT_EQ(RunTool(expected.path(), {"set", "--text", "second", "--colour", "11"}), 0);
  const std::string second = Wall(expected, kOneLinerFiles);
  std::vector<std::string> ids = HistoryIds(dir.path());
  ASSERT_EQ(ids.size(), 3u);

  std::string said;
  ASSERT_EQ(RunTool(dir.path(), {"delete", ids[0]}, &said), 0) << said;
  EXPECT_EQ(said, "deleted " + ids[0] + " Sysop: third\nthe wall shows the one before it again\n");
  EXPECT_EQ(Wall(dir, kOneLinerFiles), second) << "as set writes it";
  EXPECT_EQ(HistoryIds(dir.path()), (std::vector<std::string>{ids[1], ids[2]}));
  std::string log = dir.Read("ZORPY1.LOG");
  EXPECT_NE(log.find(" - The Sysop Deleted the ZoRpY/*/oNE liNEr " + ids[0] + " with zorpy-wall..\r\n"),
            std::string::npos);

  ASSERT_EQ(RunTool(dir.path(), {"restore", ids[2].substr(0, 6)}, &said), 0) << said;
  EXPECT_EQ(said, "restored " + ids[2] + " Sysop: first\n");
  EXPECT_NE(dir.Read("ZORPY1.DAT").find("first"), std::string::npos);
  // The restored record keeps its ID but goes to the top, ahead of "second", which was set after
  // it.
  EXPECT_EQ(HistoryIds(dir.path()), (std::vector<std::string>{ids[2], ids[1]}));
  ASSERT_EQ(RunTool(dir.path(), {"history", "--last", "1"}, &said), 0);
  EXPECT_TRUE(said.starts_with("* " + ids[2])) << said;

  // An older record: the wall stays.
  const std::string wall = Wall(dir, kOneLinerFiles);
  ASSERT_EQ(RunTool(dir.path(), {"delete", ids[1]}, &said), 0) << said;
  EXPECT_EQ(said, "deleted " + ids[1] + " Sysop: second\n");
  EXPECT_EQ(Wall(dir, kOneLinerFiles), wall);

  // A rewrite that cannot be written: the DOS number, the wall whole.
  const std::string before = Wall(dir, {"ZORPY1.ANS", "ZORPY1.ASC", "ZORPY1.DAT", "ZORPY1.HIS"});
  // With the log turned into a device, the limit is first met in ZORPY1.HIS, the file the message
  // has to name. The old log must go first, since create_symlink fails on a name that exists.
  fs::remove(dir.path() + "/ZORPY1.LOG");
  fs::create_symlink("/dev/null", dir.path() + "/ZORPY1.LOG");
  DoorOptions options = KeepErrors();
  options.file_size_limit = 100;
  EXPECT_EQ(RunTool(dir.path(), {"delete", ids[2]}, &said, options), 101);
  EXPECT_NE(said.find("* Error 101 writing ZORPY1.HIS"), std::string::npos) << said;
  EXPECT_EQ(Wall(dir, {"ZORPY1.ANS", "ZORPY1.ASC", "ZORPY1.DAT", "ZORPY1.HIS"}), before);

  // The same delete now succeeds, so the failed one left its record in place. It was the last of
  // the three, and an empty wall has no files rather than empty ones.
  ASSERT_EQ(RunTool(dir.path(), {"delete", ids[2]}, &said), 0) << said;
  EXPECT_EQ(said, "deleted " + ids[2] + " Sysop: first\nthe wall is empty now\n");
  for (const std::string& name : kOneLinerFiles) EXPECT_FALSE(dir.Exists(name)) << name;
}

TEST(WallToolTest, ShowHasColoursOnATerminalOnlyAndNeverWithPlain) {
  TempDir dir;
  ASSERT_EQ(RunTool(dir.path(), {"set", "--text", "in colour", "--colour", "14"}), 0);
  struct Case {
    const char* name;
    DoorOptions::Line line;
    bool plain;
    bool colours;
  };
  const Case cases[] = {
      {"a terminal", DoorOptions::Line::kPty, false, true},
      {"a terminal, --plain", DoorOptions::Line::kPty, true, false},
      {"a socket", DoorOptions::Line::kSocket, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DoorOptions options;
    options.line = c.line;
    std::vector<std::string> args = {"show"};
    if (c.plain) args.push_back("--plain");
    std::string printed;
    ASSERT_EQ(RunTool(dir.path(), args, &printed, options), 0) << printed;
    EXPECT_NE(printed.find("in colour"), std::string::npos) << printed;
    // In the sequence 0 resets, 93 is bright yellow for colour 14, and 40 is a black background.
    // Comparing with c.colours tests both ways; the next check is broader, as without colours no
    // escape of any kind may appear.
    EXPECT_EQ(printed.find("\x1b[0;93;40min colour") != std::string::npos, c.colours) << printed;
    EXPECT_EQ(printed.find('\x1b') != std::string::npos, c.colours) << printed;
  }
}

TEST(WallToolTest, LogPrintsTheLastLinesOfASparseTwoGigabyteLogInBoundedMemory) {
  if (kAddressSanitizer) GTEST_SKIP() << "no address-space limit under AddressSanitizer";
  TempDir dir;
  {
    std::ofstream log(dir.path() + "/ZORPY1.LOG", std::ios::binary);
    log << "the header\r\n";
  }
  // 2LL << 30 is 2147483648, one more than a signed 32-bit offset can hold. The hole reads as zero
  // bytes and takes up little or no disk space where the file system supports holes.
  fs::resize_file(dir.path() + "/ZORPY1.LOG", 2LL << 30);  // a hole of 2 GB
  {
    std::ofstream log(dir.path() + "/ZORPY1.LOG", std::ios::binary | std::ios::app);
    // The leading line end closes the line of zeros; without it the hole would be part of the
    // 21:15 line, the earliest of the three asked for.
    log << "\r\n21:15 - Jane Doe Read the Current Oneliner..\r\n"
           "21:16 - Jane Doe has Quit and Returned to the BBS\r\nthe rule\r\n";
  }
  DoorOptions options = KeepErrors();
  options.limits = {{RLIMIT_AS, 512LL << 20}};
  std::string printed;
  EXPECT_EQ(RunTool(dir.path(), {"log", "-n", "3"}, &printed, options), 0) << printed;
  EXPECT_EQ(printed,
            "21:15 - Jane Doe Read the Current Oneliner..\n"
            "21:16 - Jane Doe has Quit and Returned to the BBS\nthe rule\n");
}

bool StraceWorks() { return system("strace -o /dev/null true >/dev/null 2>&1") == 0; }

// A set killed after it has renamed ZORPY1.ANS and before ZORPY1.DAT: show
// finishes the save before it reads, and prints the new one-liner with its
// own author, never the new screen with the old author.
TEST(WallToolTest, ShowAfterASaveKilledBetweenItsRenamesPrintsOneSavesFiles) {
  if (!StraceWorks()) GTEST_SKIP() << "strace cannot trace here";
  TempDir dir;
  ASSERT_EQ(RunTool(dir.path(), {"set", "--text", "Alice's line", "--author", "Alice"}), 0);
  // when=2 lets the first rename through and kills at the second. Three calls are named because
  // the C library's rename may use one or another of them. The trace goes to /dev/null, as strace
  // would otherwise write it among the tool's errors.
  DoorProcess killed("/usr/bin/strace", dir.path(),
                     {"-f", "-o", "/dev/null", "-e",
                      "inject=rename,renameat,renameat2:signal=KILL:when=2", ZORPY_WALL_BINARY,
                      "set", "--text", "Bob's line", "--author", "Bob"},
                     KeepErrors());
  EXPECT_NE(killed.WaitForExit(kTimeoutMs), 0) << killed.Ending();
  ASSERT_NE(dir.Read("ZORPY1.ANS").find("Bob's line"), std::string::npos);
  ASSERT_NE(dir.Read("ZORPY1.DAT").find("Alice Wrote"), std::string::npos) << "not renamed yet";

  std::string printed;
  ASSERT_EQ(RunTool(dir.path(), {"show", "--plain"}, &printed), 0) << printed;
  EXPECT_NE(printed.find("Bob's line\n"), std::string::npos) << printed;
  EXPECT_NE(printed.find("Author: Bob\n"), std::string::npos) << printed;
  EXPECT_EQ(printed.find("Alice"), std::string::npos) << printed;
  EXPECT_EQ(dir.Read("ZORPY1.LCK"), "");
  // show, a command that reads, has also brought ZORPY1.ASC up to the new save, so no file of the
  // old one is left to be mixed in.
  EXPECT_NE(dir.Read("ZORPY1.ASC").find("Bob's line"), std::string::npos);
}

}  // namespace
}  // namespace zorpy
