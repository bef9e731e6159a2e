// zorpy-node with the real door beside it, handed each board's drop file:
// DOOR32.SYS and DOOR.SYS as the boards' documented formats have them and
// the DORINFO files ENiGMA and WWIV wrote, through to what the door shows
// the sysop; a caller's socket handed by number in a DOOR32.SYS carrying a
// whole visit, and the handles it cannot use; hostile drop files refused
// with nothing changed; the launcher beside a stalled system log, under a
// low descriptor limit, and asked for --help and --version.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "testing/test_caller.h"
#include "testing/test_door_process.h"
#include "testing/test_screen.h"
#include "testing/sanitizers.h"
#include "testing/test_system_log.h"
#include "testing/test_temp_dir.h"
#include "wall/one_liner_files.h"

namespace zorpy {
namespace {

namespace fs = std::filesystem;

using Names = std::vector<std::string>;

std::string Lines(const std::vector<std::string>& lines, std::string_view end = "\r\n") {
  std::string bytes;
  for (const std::string& line : lines) (bytes += line) += end;
  return bytes;
}

// DOOR32.SYS: comm type, handle, rate, the board's software, the user's
// record, real name, handle, security, minutes left, emulation, node.
std::string Door32(std::string comm, std::string handle, std::string name = "Jane",
                   std::string minutes = "42", std::string emulation = "1") {
  return Lines({comm, handle, "38400", "Mystic BBS 1.12", "7", "Jane Doe", name, "100", minutes,
                emulation, "1"});
}

// DOOR.SYS in its 52 lines for a caller at 57600 with 33 minutes left.
std::string DoorSys() {
  return Lines({"COM1:",    "57600",    "8",          "1",         "115200",      "Y",
                "N",        "Y",        "Y",          "JOHN ROE",  "Springfield", "555-1234",
                "555-4321", "SECRET",   "110",        "12",        "01/01/26",    "1980",
                "33",       "GR",       "24",         "Y",         "1",           "1",
                "12/31/99", "7",        "Z",          "0",         "0",           "0",
                "9999",     "01/01/80", "/bbs/main/", "/bbs/gen/", "Sam Sysop",   "",
                "00:00",    "Y",        "N",          "Y",         "7",           "0",
                "01/01/26", "13:00",    "12:00",      "9999",      "0",           "0",
                "0",        "None",     "0",          "0"});
}

// The entries of a directory, for seeing that nothing changed.
Names Everything(const std::string& root) {
  Names names;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root))
    names.push_back(entry.path().string());
  std::sort(names.begin(), names.end());
  return names;
}

void WriteFile(const std::string& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string LinkTarget(const std::string& path) {
  std::error_code error;
  fs::path target = fs::read_symlink(path, error);
  return error ? "" : target.string();
}

std::string LogLine(const TestSystemLog& log, const std::string& message, const std::string& node) {
  if (!log.watched()) return "";
  return "<11> zorpy-node: " + message + " (node directory " + node + ")\n";
}

struct LauncherDropFilesTest : ::testing::Test {
  void SetUp() override {
    fs::create_directory(root.path() + "/wall");
    fs::create_directory(root.path() + "/node");
    node = fs::canonical(root.path() + "/node").string();
  }
  std::string Wall() const { return root.path() + "/wall"; }

  TempDir root;
  std::string node;
};

// What the door shows the sysop of a remote caller whose board wrote `file`:
// the name, the rate and the minutes left on the status line, the name and
// rate in the log.
TEST_F(LauncherDropFilesTest, EachBoardsFileGivesTheDoorItsCaller) {
  const struct {
    const char* what;
    std::string name;
    std::string bytes;
    std::string caller;
    std::string rate;
    std::string minutes;
  } cases[] = {
      {"DOOR32.SYS, a telnet caller on standard input, handle and real name", "DOOR32.SYS",
       Door32("2", "-1", "ZeRo CoOl"), "Zero Cool", "38400", "42"},
      {"door32.sys in small letters with LF line ends", "door32.sys",
       Lines({"1", "0", "19200", "Synchronet 3.20", "2", "Mary Smith", "", "50", "25", "1", "2"},
             "\n"),
       "Mary Smith", "19200", "25"},
      {"DOOR.SYS, its 52 lines", "DOOR.SYS", DoorSys(), "John Roe", "57600", "33"},
      {"ENiGMA's DORINFO2.DEF, the user name twice", "DORINFO2.DEF",
       Lines({"Demo Board", "Sam", "Sysop", "COM1", "57600", "0", "jane", "jane", "Springfield",
              "2", "10", "60"}),
       "Jane Jane", "57600", "60"},
      {"WWIV's dorinfo1.def, 38400 BAUD,N,8,1 and an empty line 3", "dorinfo1.def",
       Lines({"Demo Board", "Sam Sysop", "", "COM1", "38400 BAUD,N,8,1", "0", "JANE", "DOE",
              "Springfield", "1", "10", "60"}),
       "Jane Doe", "38400", "60"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir board;
    fs::create_directory(board.path() + "/wall");
    board.Write(c.name, c.bytes);
    DoorOptions options;
    options.sysop_terminal = true;
    DoorProcess door(ZORPY_LAUNCHER, board.path(), {"wall", c.name}, options);
    Caller caller(door);
    Sysop sysop(door, false);
    ASSERT_TRUE(caller.ArriveWithAnsi() && caller.Expect(kMenuPrompt)) << caller.failure();
    ASSERT_TRUE(sysop.Sees(kMenuPrompt)) << sysop.failure();
    std::string status = sysop.screen().Row(25);
    EXPECT_EQ(status.substr(0, c.caller.size() + 2), " " + c.caller + " ") << status;
    EXPECT_EQ(status.substr(53 - c.rate.size(), c.rate.size() + 5), c.rate + " Ansi") << status;
    // The guards may have counted the first second down already.
    std::string minutes = status.substr(73, 3);
    std::string less = std::to_string(std::stoi(c.minutes) - 1);
    EXPECT_TRUE(minutes.starts_with(c.minutes + ":") || minutes.starts_with(less + ":")) << status;
    door.HangUp();
    EXPECT_EQ(door.WaitForExit(kPromptTimeoutMs), 0) << door.Ending();
    EXPECT_NE(board.Read("wall/ZORPY1.LOG").find("Fired Up by " + c.caller + " at " + c.rate),
              std::string::npos)
        << board.Read("wall/ZORPY1.LOG");
  }
}

// Comm type 0 is local mode: the door is the sysop's alone, with the
// emulation the board wrote.
TEST_F(LauncherDropFilesTest, ADoor32SysOfCommTypeZeroIsLocalMode) {
  root.Write("node/DOOR32.SYS", Door32("0", "0", "Jane", "42", "2"));
  DoorOptions options;
  options.sysop_terminal = true;
  DoorProcess door(ZORPY_LAUNCHER, root.path(), {"wall", "node/DOOR32.SYS"}, options);
  Sysop sysop(door, false);
  ASSERT_TRUE(sysop.Answer(kTitlePrompt, " ") && sysop.Sees(kMenuPrompt)) << sysop.failure();
  std::string status = sysop.screen().Row(25);
  EXPECT_EQ(status.substr(48, 10), "Local Avt0") << status;
  EXPECT_EQ(door.received(), "") << "nothing goes to the line in local mode";
  EXPECT_NE(root.Read("wall/ZORPY1.LOG").find("Fired Up by Jane in LoCaL mOdE"), std::string::npos);
}

// The drop file the launcher writes is its own: DORINFO1.DEF a link to
// ZORPY1.DEF, renewed by the next call whatever its board's file.
TEST_F(LauncherDropFilesTest, TheDropFileItWritesIsItsOwnAtTheNextCall) {
  const struct {
    std::string name;
    std::string bytes;
  } calls[] = {{"DOOR32.SYS", Door32("2", "-1")},
               {"DOOR.SYS", DoorSys()},
               {"DORINFO3.DEF", DropFile({.rate = 2400})},
               {"DOOR32.SYS", Door32("2", "-1", "Again")}};
  for (const auto& call : calls) {
    SCOPED_TRACE(call.name);
    root.Write("node/" + call.name, call.bytes);
    DoorProcess door(ZORPY_LAUNCHER, root.path(), {"wall", "node/" + call.name});
    ASSERT_TRUE(door.ReadUntil("\x1b[6n", kPromptTimeoutMs)) << door.Ending();
    bool written = call.name != "DORINFO3.DEF";
    EXPECT_EQ(LinkTarget(node + "/DORINFO1.DEF"), written ? "ZORPY1.DEF" : call.name);
    door.HangUp();
    EXPECT_EQ(door.WaitForExit(kPromptTimeoutMs), 0) << door.Ending();
  }
  EXPECT_EQ(root.Read("node/ZORPY1.DEF"),
            "Mystic BBS 1.12\r\n\r\n\r\nCOM1\r\n38400\r\n0\r\nAgain\r\n\r\n\r\n1\r\n100\r\n42\r\n");
  struct stat written;
  ASSERT_EQ(stat((node + "/ZORPY1.DEF").c_str(), &written), 0);
  EXPECT_EQ(written.st_mode & 0777, 0600u) << "the caller's details for the door alone";
  std::string log = root.Read("wall/ZORPY1.LOG");
  for (std::string name : {"Jane", "John Roe", "Jane Doe", "Again"})
    EXPECT_NE(log.find("Fired Up by " + name + " at"), std::string::npos) << name << "\n" << log;
}

// The descriptors of a running process, by number, with what each is.
std::vector<std::pair<int, std::string>> Descriptors(pid_t pid) {
  std::vector<std::pair<int, std::string>> found;
  std::string directory = "/proc/" + std::to_string(pid) + "/fd";
  for (const fs::directory_entry& entry : fs::directory_iterator(directory))
    found.emplace_back(std::stoi(entry.path().filename().string()),
                       fs::read_symlink(entry.path()).string());
  std::sort(found.begin(), found.end());
  return found;
}

// A board that hands the caller's socket by its number, with standard input
// and output elsewhere and descriptors of its own left open: the whole
// visit goes over the socket, and the door keeps no other descriptor but
// standard error and the node directory's lock.
TEST_F(LauncherDropFilesTest, ASocketHandedByNumberCarriesAWholeVisit) {
  root.Write("node/DOOR32.SYS", Door32("2", "5"));
  DoorOptions options;
  options.line_descriptor = 5;
  options.leaked_descriptors = {3, 8};
  DoorProcess door(ZORPY_LAUNCHER, root.path(), {"wall", "node/DOOR32.SYS"}, options);
  Caller caller(door);
  const Writing writing{"12", "Over the handed socket", false, false};
  ASSERT_TRUE(caller.ArriveWithAnsi() && caller.Write(writing)) << caller.failure();

  // The leaked copies and the handle's own number are closed; what the door
  // opened itself (its log) stays.
  std::vector<std::pair<int, std::string>> descriptors = Descriptors(door.pid());
  ASSERT_GE(descriptors.size(), 4u) << ::testing::PrintToString(descriptors);
  EXPECT_EQ(descriptors[0].first, 0);
  EXPECT_TRUE(descriptors[0].second.starts_with("socket:")) << descriptors[0].second;
  EXPECT_EQ(descriptors[1], std::make_pair(1, descriptors[0].second));
  EXPECT_EQ(descriptors[2], std::make_pair(2, std::string("/dev/null")));
  int locks = 0;
  for (size_t i = 3; i < descriptors.size(); ++i) {
    EXPECT_FALSE(descriptors[i].second.starts_with("socket:")) << descriptors[i].first;
    locks += descriptors[i].second == node;
  }
  EXPECT_GE(locks, 1) << "the lock on the node directory";

  ASSERT_TRUE(caller.Quit()) << caller.failure();
  EXPECT_EQ(door.WaitForExit(kPromptTimeoutMs), 0) << door.Ending();
  EXPECT_EQ(root.Read("wall/ZORPY1.DAT"), DatFileBytes(EntryFor(writing, "Jane")));
}

// A handle the launcher cannot use leaves the caller on standard input and
// output, with one line to the system log.
TEST_F(LauncherDropFilesTest, AHandleThatIsNoOpenSocketFallsBackToStandardInputAndOutput) {
  const struct {
    std::string handle;
    std::string why;
  } cases[] = {{"-1", "with handle -1"},
               {"42", "but handle 42 is not open"},
               {"2", "but handle 2 is not a socket"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.handle);
    root.Write("node/DOOR32.SYS", Door32("2", c.handle));
    TestSystemLog log;
    DoorProcess door(log.Program(ZORPY_LAUNCHER), root.path(),
                     log.Arguments(ZORPY_LAUNCHER, {"wall", "node/DOOR32.SYS"}));
    Caller caller(door);
    ASSERT_TRUE(caller.ArriveWithAnsi() && caller.Expect(kMenuPrompt)) << caller.failure();
    EXPECT_EQ(log.Lines(), LogLine(log,
                                   "node/DOOR32.SYS: comm type 2 " + c.why +
                                       ": the caller's line is standard input and output",
                                   node));
    door.HangUp();
    EXPECT_EQ(door.WaitForExit(kPromptTimeoutMs), 0) << door.Ending();
  }
}

// A drop file the launcher cannot stand behind: one line saying what is
// wrong, on standard error and in the system log; the exit the door makes
// for a missing drop file; the door not started and nothing changed.
TEST_F(LauncherDropFilesTest, AHostileDropFileIsRefusedWithNothingChanged) {
  const struct {
    const char* what;
    std::string name;
    std::function<void(const std::string& path)> make;
    std::string said;
  } cases[] = {
      {"empty", "DOOR32.SYS", [](const std::string& path) { WriteFile(path, ""); }, "empty"},
      {"truncated", "DOOR.SYS",
       [](const std::string& path) { WriteFile(path, DoorSys().substr(0, 60)); },
       "only 11 lines, where a DOOR.SYS needs 20"},
      {"binary", "DORINFO1.DEF",
       [](const std::string& path) {
         WriteFile(path, std::string("\x7f"
                                     "ELF\2\1\1\0\0",
                                     9));
       },
       "line 1 (the board's name) holds control bytes"},
      {"an over-long line", "DOOR32.SYS",
       [](const std::string& path) { WriteFile(path, Door32("2", "-1", std::string(300, 'A'))); },
       "line 7 (the user's handle) is longer than 255 characters"},
      {"a name with control bytes", "DOOR32.SYS",
       [](const std::string& path) { WriteFile(path, Door32("2", "-1", "\x1b[5mJane")); },
       "line 7 (the user's handle) holds control bytes"},
      {"a huge file", "DOOR.SYS",
       [](const std::string& path) {
         WriteFile(path, DoorSys());
         fs::resize_file(path, 1ull << 30);  // sparse
       },
       "is 1073741824 bytes, more than a drop file's 64 KB"},
      {"a FIFO", "DOOR32.SYS", [](const std::string& path) { mkfifo(path.c_str(), 0600); },
       "is not a regular file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir board;
    fs::create_directory(board.path() + "/wall");
    fs::create_directory(board.path() + "/node");
    c.make(board.path() + "/node/" + c.name);
    const Names before = Everything(board.path());
    TestSystemLog log;
    DoorOptions options;
    options.errors_on_line = true;
    DoorProcess launcher(log.Program(ZORPY_LAUNCHER), board.path(),
                         log.Arguments(ZORPY_LAUNCHER, {"wall", "node/" + c.name}), options);
    EXPECT_EQ(launcher.WaitForExit(kPromptTimeoutMs), 0) << launcher.Ending();
    const std::string& said = launcher.received();
    std::string drop = "node/" + c.name;
    std::string line = c.said.starts_with("is ") ? drop + " " + c.said : drop + ": " + c.said;
    EXPECT_EQ(said, "zorpy-node: " + line + "\n");
    EXPECT_EQ(log.Lines(), LogLine(log, line, fs::canonical(board.path() + "/node").string()));
    EXPECT_EQ(Everything(board.path()), before) << "no link, no DORINFO1.DEF, no door";
  }
}

// The system log's daemon stalled with its socket full: the launcher's
// reports are dropped, never waited for, whether it stops or starts the door.
TEST_F(LauncherDropFilesTest, AStalledSystemLogHoldsNothingUp) {
  std::string why_not;
  if (!TestSystemLog::Available(&why_not)) GTEST_SKIP() << why_not;
  {
    TestSystemLog stalled(TestSystemLog::Daemon::kStalled);
    DoorOptions options;
    options.errors_on_line = true;
    DoorProcess launcher(stalled.Program(ZORPY_LAUNCHER), root.path(),
                         stalled.Arguments(ZORPY_LAUNCHER, {"wall"}), options);
    EXPECT_EQ(launcher.WaitForExit(5000), 2) << launcher.Ending();
    EXPECT_EQ(launcher.received(), "usage: zorpy-node WALL_DIR DROP_FILE\n");
  }
  TestSystemLog stalled(TestSystemLog::Daemon::kStalled);
  root.Write("node/DOOR32.SYS", Door32("2", "-1"));
  DoorProcess door(stalled.Program(ZORPY_LAUNCHER), root.path(),
                   stalled.Arguments(ZORPY_LAUNCHER, {"wall", "node/DOOR32.SYS"}));
  EXPECT_TRUE(door.ReadUntil("\x1b[6n", 5000)) << "the door starts after the note it could not log";
  door.HangUp();
  EXPECT_EQ(door.WaitForExit(kPromptTimeoutMs), 0) << door.Ending();
}

// With four descriptors allowed the launcher cannot read the wall: it says
// which step failed and why, in one line, and logs it.
TEST_F(LauncherDropFilesTest, ALowDescriptorLimitIsNamedAndLogged) {
  if (kAddressSanitizer) GTEST_SKIP() << "the sanitizers' run time needs descriptors of its own";
  root.Write("node/DORINFO2.DEF", DropFile());
  const Names before = Everything(root.path());
  TestSystemLog log;
  DoorOptions options;
  options.errors_on_line = true;
  DoorProcess launcher(log.Program("/usr/bin/prlimit"), root.path(),
                       log.Arguments("/usr/bin/prlimit", {"--nofile=4:4", "--", ZORPY_LAUNCHER,
                                                          "wall", "node/DORINFO2.DEF"}),
                       options);
  EXPECT_EQ(launcher.WaitForExit(kPromptTimeoutMs), 1) << launcher.Ending();
  const std::string& said = launcher.received();
  EXPECT_EQ(said, "zorpy-node: cannot read the wall directory " + fs::canonical(Wall()).string() +
                      ": Too many open files\n");
  EXPECT_EQ(log.Lines(), LogLine(log, said.substr(12, said.size() - 13), node));
  EXPECT_EQ(Everything(root.path()), before);
}

TEST_F(LauncherDropFilesTest, HelpAndVersionTouchNoFile) {
  const struct {
    std::string option;
    std::string starts;
  } cases[] = {{"--help", "usage: zorpy-node WALL_DIR DROP_FILE\n"},
               {"--version", "zorpy-node " ZORPY_VERSION "\n"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.option);
    TempDir here;
    DoorOptions options;
    options.errors_on_line = true;
    DoorProcess launcher(ZORPY_LAUNCHER, here.path(), {c.option}, options);
    EXPECT_EQ(launcher.WaitForExit(kPromptTimeoutMs), 0) << launcher.Ending();
    EXPECT_TRUE(launcher.received().starts_with(c.starts)) << launcher.received();
    EXPECT_EQ(here.List(), Names{});
  }
}

}  // namespace
}  // namespace zorpy
