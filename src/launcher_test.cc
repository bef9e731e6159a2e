// The launcher zorpy-node with the real door beside it, as a board with one
// directory per node runs it: the node directories linked to one shared
// wall, visits on two nodes at once, links renewed, one door per node
// directory, and its answers to wrong arguments and to files of the node's
// own.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "testing/test_caller.h"
#include "testing/test_door_process.h"
#include "testing/test_system_log.h"
#include "testing/test_temp_dir.h"
#include "wall/one_liner_files.h"

namespace zorpy {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kUsage = "usage: zorpy-node WALL_DIR DROP_FILE";
const std::vector<std::string> kWallFiles = {"ZORPY1.ANS", "ZORPY1.ASC", "ZORPY1.DAT",
                                             "ZORPY1.HIS", "ZORPY1.LOG"};
// Drop files as a board with one directory per node writes them, for
// callers at 57600.
const BoardCall kJaneDoe{.rate = 57600};
const BoardCall kJohnRoe{.first_name = "JOHN", .last_name = "ROE", .rate = 57600};

using Names = std::vector<std::string>;

// What the launcher says to standard error comes back on the line.
DoorOptions ErrorsOnLine() {
  DoorOptions options;
  options.errors_on_line = true;
  return options;
}

// The launcher beside a system log of the test's own, where the tests run
// as root, so that no logging daemon is needed to see what it sends there;
// elsewhere it runs as it is and `logged()` is empty, as is CallFor's line.
struct LoggerStub {
  explicit LoggerStub(TestSystemLog::Daemon daemon = TestSystemLog::Daemon::kReads)
      : log(daemon) {}
  std::string program() const { return log.Program(ZORPY_LAUNCHER); }
  std::vector<std::string> Arguments(const std::vector<std::string>& arguments) const {
    return log.Arguments(ZORPY_LAUNCHER, arguments);
  }
  DoorOptions ErrorsOnLine() const { return zorpy::ErrorsOnLine(); }
  std::string logged() { return log.Lines(); }
  // The one line the launcher logs for what it `said` on standard error,
  // from the node directory `node`.
  std::string CallFor(std::string said, const std::string& node) const {
    if (!log.watched()) return "";
    if (said.starts_with("zorpy-node: ")) said.erase(0, 12);
    if (said.ends_with("\n")) said.pop_back();
    return "<11> zorpy-node: " + said + " (node directory " + node + ")\n";
  }

  TestSystemLog log;
};

size_t Count(const std::string& text, std::string_view part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

struct LauncherTest : ::testing::Test {
  void SetUp() override {
    for (const char* directory : {"wall dir", "node 1", "node 2"})
      fs::create_directory(root.path() + "/" + directory);
  }
  // The absolute path, with the links of the temporary directory resolved
  // as the launcher resolves them.
  std::string Real(std::string_view name) const {
    return (fs::canonical(root.path()) / name).string();
  }
  // Where the entry `name` points; empty when it is no symbolic link.
  std::string LinkTarget(std::string_view name) const {
    std::error_code error;
    fs::path target = fs::read_symlink(root.path() + "/" + std::string(name), error);
    return error ? "" : target.string();
  }
  // Every entry under the root, for seeing that nothing changed.
  Names Everything() const {
    Names names;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root.path()))
      names.push_back(entry.path().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  TempDir root;
};

TEST_F(LauncherTest, VisitsOnTwoNodesAtOnceSaveToTheOneWallAndLog) {
  root.Write("node 1/DORINFO1.DEF", DropFile(kJaneDoe));
  root.Write("node 2/DORINFO2.DEF", DropFile(kJohnRoe));
  root.Write("wall dir/ZORMENU.ANS", "The wall's own menu\r\n");
  // One node started with paths relative to where the board runs it, the
  // other with absolute ones from elsewhere.
  DoorProcess one(ZORPY_LAUNCHER, root.path(), {"wall dir", "node 1/DORINFO1.DEF"});
  DoorProcess two(ZORPY_LAUNCHER, "/",
                  {root.path() + "/wall dir", root.path() + "/node 2/DORINFO2.DEF"});
  const Writing jane_writes{"14", "Hello from node one", false, false};
  const Writing john_writes{"14", "Hello from node two", true, false};
  Caller jane(one);
  Caller john(two);
  // Both callers arrive and write at once, each on a thread of their own; a
  // save is done once the menu is back.
  auto arrive_and_write = [](Caller& caller, const Writing& writing) {
    return caller.ArriveWithAnsi() && caller.Write(writing) && caller.Expect(kMenuPrompt);
  };
  bool jane_wrote = false;
  bool john_wrote = false;
  {
    std::jthread node_two([&] { john_wrote = arrive_and_write(john, john_writes); });
    jane_wrote = arrive_and_write(jane, jane_writes);
  }
  ASSERT_TRUE(jane_wrote && john_wrote)
      << "node 1: " << jane.failure() << "; node 2: " << john.failure();
  // Both saves are done; node 1 reads the wall's one-liner, then both quit.
  // A '?' redraws each menu for the next step to find.
  size_t read_from = one.received().size();
  one.Send("?");
  two.Send("?");
  ASSERT_TRUE(jane.Read() && jane.Quit()) << jane.failure();
  ASSERT_TRUE(john.Quit()) << john.failure();
  EXPECT_EQ(one.WaitForExit(kPromptTimeoutMs), 0) << one.Ending();
  EXPECT_EQ(two.WaitForExit(kPromptTimeoutMs), 0) << two.Ending();
  EXPECT_NE(one.received().find("The wall's own menu"), std::string::npos);
  EXPECT_NE(two.received().find("The wall's own menu"), std::string::npos);

  // The three files whole, and all three from the same save.
  const OneLinerEntry saved[] = {EntryFor(jane_writes), EntryFor(john_writes, "John Roe")};
  std::string dat = root.Read("wall dir/ZORPY1.DAT");
  std::string ans = root.Read("wall dir/ZORPY1.ANS");
  std::string asc = root.Read("wall dir/ZORPY1.ASC");
  const OneLinerEntry* last =
      std::find_if(std::begin(saved), std::end(saved), [&](const OneLinerEntry& entry) {
        return dat == DatFileBytes(entry) && ans == AnsFileBytes(entry) &&
               asc == AscFileBytes(entry);
      });
  ASSERT_NE(last, std::end(saved)) << dat;
  EXPECT_NE(one.received().find(last->Text, read_from), std::string::npos)
      << "node 1 reads the last save through its links";

  // One log, created once, with both visits; each save's two lines together.
  std::string log = root.Read("wall dir/ZORPY1.LOG");
  EXPECT_EQ(Count(log, "Activity log for"), 1u) << log;
  EXPECT_EQ(Count(log, "Fired Up by Jane Doe at 57600 BPS"), 1u) << log;
  EXPECT_EQ(Count(log, "Fired Up by John Roe at 57600 BPS"), 1u) << log;
  EXPECT_EQ(Count(log, " - John Roe Chose to Remain \"Anonymous\".\r\n"), 1u) << log;
  for (const OneLinerEntry& entry : saved) {
    EXPECT_EQ(Count(log, " - " + entry.Author + " has Written a New ZoRpY/*/oNE \bliNEr..\r\n" +
                             entry.Text + "\r\n"),
              1u)
        << log;
  }

  // The wall holds the files, their lock and nothing half done; the nodes
  // hold links to them and no one-liner file of their own.
  EXPECT_EQ(root.List("wall dir"), (Names{"ZORMENU.ANS", "ZORPY1.ANS", "ZORPY1.ASC", "ZORPY1.DAT",
                                          "ZORPY1.LCK", "ZORPY1.LOG"}));
  EXPECT_EQ(root.List("node 1"), (Names{"DORINFO1.DEF", "ZORMENU.ANS", "ZORPY1.ANS", "ZORPY1.ASC",
                                        "ZORPY1.DAT", "ZORPY1.HIS", "ZORPY1.LOG"}));
  EXPECT_EQ(root.List("node 2"), (Names{"DORINFO1.DEF", "DORINFO2.DEF", "ZORMENU.ANS", "ZORPY1.ANS",
                                        "ZORPY1.ASC", "ZORPY1.DAT", "ZORPY1.HIS", "ZORPY1.LOG"}));
  for (std::string node : {"node 1/", "node 2/"}) {
    for (const std::string& name : kWallFiles)
      EXPECT_EQ(LinkTarget(node + name), Real("wall dir/" + name)) << node << name;
    EXPECT_EQ(LinkTarget(node + "ZORMENU.ANS"), Real("wall dir/ZORMENU.ANS")) << node;
  }
  EXPECT_EQ(LinkTarget("node 1/DORINFO1.DEF"), "") << "the board's own drop file";
  EXPECT_EQ(LinkTarget("node 2/DORINFO1.DEF"), "DORINFO2.DEF");
}

TEST_F(LauncherTest, LinksAreRenewedAndTheNodesOwnMenuStays) {
  root.Write("node 2/DORINFO2.DEF", DropFile(kJohnRoe));
  // Left by earlier calls: a drop file the board has deleted since, and a
  // wall that has moved.
  fs::create_symlink("DORINFO7.DEF", root.path() + "/node 2/DORINFO1.DEF");
  fs::create_symlink("/no such wall/ZORPY1.DAT", root.path() + "/node 2/ZORPY1.DAT");
  root.Write("node 2/ZORMENU.ASC", "The node's own plain menu\r\n");
  root.Write("wall dir/ZORMENU.ANS", "The wall's menu\r\n");
  root.Write("wall dir/ZORMENU.ASC", "The wall's plain menu\r\n");
  // A log brought over from DOS in small letters is the wall's log.
  root.Write("wall dir/zorpy1.log", "An old log\r\n");

  DoorProcess door(ZORPY_LAUNCHER, root.path(), {"wall dir", "node 2/DORINFO2.DEF"});
  ASSERT_TRUE(door.ReadUntil("\x1b[6n", kPromptTimeoutMs));
  door.HangUp();
  EXPECT_EQ(door.WaitForExit(kPromptTimeoutMs), 0);

  EXPECT_EQ(LinkTarget("node 2/DORINFO1.DEF"), "DORINFO2.DEF");
  EXPECT_EQ(LinkTarget("node 2/ZORPY1.LOG"), Real("wall dir/zorpy1.log"));
  for (std::string name : {"ZORPY1.DAT", "ZORPY1.ANS", "ZORPY1.ASC", "ZORPY1.HIS", "ZORMENU.ANS"})
    EXPECT_EQ(LinkTarget("node 2/" + name), Real("wall dir/" + name)) << name;
  EXPECT_EQ(LinkTarget("node 2/ZORMENU.ASC"), "");
  EXPECT_EQ(root.Read("node 2/ZORMENU.ASC"), "The node's own plain menu\r\n");
  EXPECT_EQ(root.List("node 2"),
            (Names{"DORINFO1.DEF", "DORINFO2.DEF", "ZORMENU.ANS", "ZORMENU.ASC", "ZORPY1.ANS",
                   "ZORPY1.ASC", "ZORPY1.DAT", "ZORPY1.HIS", "ZORPY1.LOG"}));
  std::string log = root.Read("wall dir/zorpy1.log");
  EXPECT_TRUE(log.starts_with("An old log\r\n")) << log;
  EXPECT_NE(log.find("Fired Up by John Roe"), std::string::npos) << log;
  EXPECT_EQ(root.List("wall dir"), (Names{"ZORMENU.ANS", "ZORMENU.ASC", "zorpy1.log"}));
}

TEST_F(LauncherTest, InTheWallDirectoryItselfNothingIsLinkedButTheDropFile) {
  root.Write("wall dir/DORINFO3.DEF", DropFile(kJohnRoe));
  DoorProcess door(ZORPY_LAUNCHER, root.path(), {"wall dir", "wall dir/DORINFO3.DEF"});
  ASSERT_TRUE(door.ReadUntil("\x1b[6n", kPromptTimeoutMs));
  door.HangUp();
  EXPECT_EQ(door.WaitForExit(kPromptTimeoutMs), 0);
  EXPECT_EQ(root.List("wall dir"), (Names{"DORINFO1.DEF", "DORINFO3.DEF", "ZORPY1.LOG"}));
  EXPECT_EQ(LinkTarget("wall dir/DORINFO1.DEF"), "DORINFO3.DEF");
  EXPECT_EQ(LinkTarget("wall dir/ZORPY1.LOG"), "");
  EXPECT_NE(root.Read("wall dir/ZORPY1.LOG").find("Fired Up by John Roe"), std::string::npos);
}

TEST_F(LauncherTest, WrongArgumentsGetOneUsageLineAndCodeTwoAndChangeNothing) {
  root.Write("node 1/DORINFO1.DEF", DropFile(kJaneDoe));
  const std::vector<std::string> cases[] = {
      {},
      {"wall dir"},
      {"wall dir", "node 1/DORINFO1.DEF", "node 2"},
      {"", "node 1/DORINFO1.DEF"},
      {"wall dir", ""},
      {"no such dir", "node 1/DORINFO1.DEF"},
      {"node 1/DORINFO1.DEF", "node 1/DORINFO1.DEF"},  // the wall is a file
      {"wall dir", "node 1/DORINFO9.DEF"},
      {"wall dir", "node 1"},  // the drop file is a directory
  };
  const Names before = Everything();
  for (const std::vector<std::string>& arguments : cases) {
    SCOPED_TRACE(::testing::PrintToString(arguments));
    LoggerStub logger;
    DoorProcess launcher(logger.program(), root.path(), logger.Arguments(arguments),
                         logger.ErrorsOnLine());
    EXPECT_EQ(launcher.WaitForExit(kPromptTimeoutMs), 2);
    const std::string& said = launcher.received();
    EXPECT_EQ(Count(said, "\n"), 1u) << said;
    EXPECT_TRUE(said.ends_with(std::string(kUsage) + "\n")) << said;
    // Before the node directory is known, the directory it was started in.
    EXPECT_EQ(logger.logged(), logger.CallFor(said, fs::canonical(root.path()).string()));
    EXPECT_EQ(Everything(), before);
  }
}

TEST_F(LauncherTest, ALoggerThatFailsAddsNothingToWhatTheCallerSees) {
  LoggerStub broken(TestSystemLog::Daemon::kGone);
  DoorProcess launcher(broken.program(), root.path(),
                       broken.Arguments({"wall dir", "node 1/DORINFO9.DEF"}), broken.ErrorsOnLine());
  EXPECT_EQ(launcher.WaitForExit(kPromptTimeoutMs), 2);
  EXPECT_EQ(launcher.received(),
            "zorpy-node: no drop file node 1/DORINFO9.DEF; " + std::string(kUsage) + "\n");
}

TEST_F(LauncherTest, AFileOfTheNodesOwnStopsItBeforeItChangesAnything) {
  const struct {
    std::string name;
    bool directory;
  } cases[] = {
      {"ZORPY1.LOG", false}, {"ZORPY1.DAT", false},   {"ZORPY1.ANS", false}, {"ZORPY1.ASC", false},
      {"ZORPY1.HIS", false}, {"ZORPY1.DAT", true},
      {"DORINFO1.DEF", false},  // another node's drop file, in a shared directory
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir node;
    node.Write("DORINFO2.DEF", DropFile(kJohnRoe));
    if (c.directory) {
      fs::create_directory(node.path() + "/" + c.name);
    } else {
      node.Write(c.name, "the node's own\r\n");
    }
    const Names before = node.List();
    LoggerStub logger;
    DoorProcess launcher(logger.program(), node.path(),
                         logger.Arguments({root.path() + "/wall dir", node.path() + "/DORINFO2.DEF"}),
                         logger.ErrorsOnLine());
    EXPECT_EQ(launcher.WaitForExit(kPromptTimeoutMs), 1);
    const std::string& said = launcher.received();
    EXPECT_EQ(Count(said, "\n"), 1u) << said;
    EXPECT_NE(said.find(c.name), std::string::npos) << said;
    EXPECT_EQ(logger.logged(), logger.CallFor(said, fs::canonical(node.path()).string()));
    EXPECT_EQ(node.List(), before);
    if (!c.directory) {
      EXPECT_EQ(node.Read(c.name), "the node's own\r\n");
    }
    EXPECT_EQ(root.List("wall dir"), Names{}) << "the door did not run";
  }
}

TEST_F(LauncherTest, ASecondLauncherInANodeDirectoryInUseIsRefusedAndChangesNothing) {
  root.Write("node 1/DORINFO2.DEF", DropFile(kJaneDoe));
  root.Write("node 1/DORINFO3.DEF", DropFile(kJohnRoe));
  DoorProcess first(ZORPY_LAUNCHER, root.path(), {"wall dir", "node 1/DORINFO2.DEF"});
  ASSERT_TRUE(first.ReadUntil("\x1b[6n", kPromptTimeoutMs));
  const Names before = Everything();
  {
    DoorProcess second(ZORPY_LAUNCHER, root.path(), {"wall dir", "node 1/DORINFO3.DEF"},
                       ErrorsOnLine());
    EXPECT_EQ(second.WaitForExit(kPromptTimeoutMs), 1);
    const std::string& said = second.received();
    EXPECT_EQ(Count(said, "\n"), 1u) << said;
    EXPECT_NE(said.find("already running"), std::string::npos) << said;
  }
  EXPECT_EQ(Everything(), before);
  EXPECT_EQ(LinkTarget("node 1/DORINFO1.DEF"), "DORINFO2.DEF") << "still the first caller's";
  first.HangUp();
  EXPECT_EQ(first.WaitForExit(kPromptTimeoutMs), 0);

  // Once the first visit is over, the next one renews the link.
  DoorProcess next(ZORPY_LAUNCHER, root.path(), {"wall dir", "node 1/DORINFO3.DEF"});
  ASSERT_TRUE(next.ReadUntil("\x1b[6n", kPromptTimeoutMs));
  EXPECT_EQ(LinkTarget("node 1/DORINFO1.DEF"), "DORINFO3.DEF");
  next.HangUp();
  EXPECT_EQ(next.WaitForExit(kPromptTimeoutMs), 0);
}

}  // namespace
}  // namespace zorpy
