// The real binary under hostile conditions: a caller who stops taking bytes,
// a hang-up signal while a write is blocked, a kill in the middle of a save,
// a stalled lock holder, files that are not files and the sysop's own
// modes. The door ends as its guards say, and the wall is always one save's.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "testing/test_caller.h"
#include "testing/test_door_process.h"
#include "testing/test_temp_dir.h"
#include "host/posix_files.h"
#include "io/text.h"
#include "wall/history_file.h"
#include "wall/one_liner_files.h"

namespace zorpy {
namespace {

namespace fs = std::filesystem;

int64_t NowMs() {
  struct timespec now = {};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return int64_t{now.tv_sec} * 1000 + now.tv_nsec / 1000000;
}

// A menu far larger than any line's buffer, so that a caller who stops
// reading leaves the door with bytes it cannot send.
std::string BigMenu() {
  std::string row = "\x1b[1;33;44m" + std::string(70, '#') + "\x1b[0m\r\n";
  std::string file;
  while (file.size() < (4 << 20)) file += row;
  return file;
}

// Waits for the door to end without reading its line (the caller takes
// nothing); "running" once `timeout_ms` has passed.
std::string EndingUnread(DoorProcess& door, int timeout_ms) {
  for (int64_t until = NowMs() + timeout_ms; !door.Ended() && NowMs() < until;)
    poll(nullptr, 0, 20);
  return door.Ending();
}

// The door is asleep in the kernel: with bytes still to send, blocked on the
// line (or, fixed, waiting for room on it).
bool Asleep(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  size_t close = text.rfind(')');
  return close != std::string::npos && close + 2 < text.size() && text[close + 2] == 'S';
}

const char* LineName(DoorOptions::Line line) {
  return line == DoorOptions::Line::kPty ? "pty" : "socket";
}

TEST(StalledCallerTest, ACallerWhoStopsReadingWithAMinuteLeftIsEndedByTheTimeLimit) {
  // Both lines at once, since each waits out the caller's last minute.
  struct Run {
    DoorOptions::Line line;
    TempDir node;
    std::unique_ptr<DoorProcess> door;
    int64_t started_ms = 0;
  };
  std::vector<std::unique_ptr<Run>> runs;
  for (DoorOptions::Line line : {DoorOptions::Line::kSocket, DoorOptions::Line::kPty}) {
    auto run = std::make_unique<Run>();
    run->line = line;
    run->node.Write("DORINFO1.DEF", DropFile({.minutes = 1}));
    run->node.Write("ZORMENU.ANS", BigMenu());
    DoorOptions options;
    options.line = line;
    run->started_ms = NowMs();
    run->door = std::make_unique<DoorProcess>(ZORPY_BINARY, run->node.path(),
                                              std::vector<std::string>{}, options);
    Caller caller(*run->door);
    ASSERT_TRUE(caller.ArriveWithAnsi()) << LineName(line) << caller.failure();
    runs.push_back(std::move(run));
  }
  for (auto& run : runs) {
    SCOPED_TRACE(LineName(run->line));
    int64_t left_ms = run->started_ms + 60000 - NowMs();
    EXPECT_EQ(EndingUnread(*run->door, static_cast<int>(left_ms) + kPromptTimeoutMs),
              "exit 0");
    EXPECT_GE(NowMs() - run->started_ms, 58000) << "not before the time ran out";
  }
}

TEST(StalledCallerTest, AHangupOrTerminateSignalEndsADoorBlockedOnTheLine) {
  for (int signal : {SIGHUP, SIGTERM}) {
    for (DoorOptions::Line line : {DoorOptions::Line::kSocket, DoorOptions::Line::kPty}) {
      SCOPED_TRACE(std::string(LineName(line)) + " signal " + std::to_string(signal));
      TempDir node;
      node.Write("DORINFO1.DEF", DropFile());
      node.Write("ZORMENU.ANS", BigMenu());
      DoorOptions options;
      options.line = line;
      DoorProcess door(ZORPY_BINARY, node.path(), {}, options);
      Caller caller(door);
      ASSERT_TRUE(caller.ArriveWithAnsi()) << caller.failure();
      for (int64_t until = NowMs() + kPromptTimeoutMs; !Asleep(door.pid()) && NowMs() < until;)
        poll(nullptr, 0, 5);
      door.Signal(signal);
      EXPECT_NE(EndingUnread(door, kPromptTimeoutMs), "running");
    }
  }
}

// The wall before each save, and the one-liner the save writes.
const Writing kEarlier{"9", "The one before", false, false};
const Writing kLater{"12", "The one after", false, false};

// The history before each save: the one before, saved on this board.
HistoryRecord EarlierRecord() {
  return RecordOfSave(EntryFor(kEarlier), "The Demo Board", 1797974100, 1);
}

struct WallTest : ::testing::Test {
  void SetUp() override {
    node.Write("DORINFO1.DEF", DropFile());
    OneLinerEntry entry = EntryFor(kEarlier);
    node.Write("ZORPY1.DAT", DatFileBytes(entry));
    node.Write("ZORPY1.ANS", AnsFileBytes(entry));
    node.Write("ZORPY1.ASC", AscFileBytes(entry));
    node.Write(kHistoryName, HistoryFileBytes({EarlierRecord()}));
  }
  // The four files are exactly `writing`'s: the three one-liner files, and
  // the history ends with its record, once.
  bool WallIs(const Writing& writing) const {
    OneLinerEntry entry = EntryFor(writing);
    return node.Read("ZORPY1.DAT") == DatFileBytes(entry) &&
           node.Read("ZORPY1.ANS") == AnsFileBytes(entry) &&
           node.Read("ZORPY1.ASC") == AscFileBytes(entry) && HistoryEndsWith(writing);
  }
  bool HistoryEndsWith(const Writing& writing) const {
    PosixFiles files(node.path());
    std::vector<HistoryRecord> records;
    HistoryFaults faults;
    if (ReadKeptHistory(files, &records, &faults) != 0 || faults.bad_lines != 0) return false;
    bool later = writing.text == kLater.text;
    if (records.size() != (later ? 2u : 1u) || records[0] != EarlierRecord()) {
      ADD_FAILURE() << "the history holds " << records.size() << " records:\n"
                    << node.Read(kHistoryName);
      return false;
    }
    if (!later) return true;
    HistoryRecord expected = RecordOfSave(EntryFor(kLater), "The Demo Board", records[1].time,
                                          records[1].serial);
    return records[1] == expected && records[1].serial > 1;
  }
  // Names that are none of the door's own files: temporary files left over.
  std::vector<std::string> Strays() const {
    std::vector<std::string> strays;
    for (const std::string& name : node.List())
      if (!name.starts_with("ZORPY1.") && name != "DORINFO1.DEF") strays.push_back(name);
    return strays;
  }
  // A visit that quits straight away, as the next caller on the wall.
  void VisitAndQuit() {
    DoorProcess door(ZORPY_BINARY, node.path());
    Caller caller(door);
    EXPECT_TRUE(caller.ArriveWithAnsi() && caller.Quit()) << caller.failure();
    EXPECT_EQ(door.WaitForExit(kPromptTimeoutMs), 0) << door.Ending();
  }

  TempDir node;
};

bool StraceWorks() {
  return system("strace -o /dev/null true >/dev/null 2>&1") == 0;
}

TEST_F(WallTest, ASaveKilledAtAnyStepIsWholeAfterTheNextStart) {
  if (!StraceWorks()) GTEST_SKIP() << "strace cannot trace here";
  // The door killed on entering the nth call: the list's own sync (after
  // the three temporary files'; the list holds the history's record); each
  // of the three renames, the third before the record is appended; the sync
  // of that append; the first sync of the directory after it; and last (so
  // that its temporary files are still there at the end) a temporary
  // file's sync before the list is written.
  const char* kRenames = "rename,renameat,renameat2";
  const struct {
    const char* call;
    int nth;
    const Writing& after;  // the wall once the next door has started
  } cases[] = {
      {"fsync", 4, kLater},  {kRenames, 1, kLater}, {kRenames, 2, kLater},
      {kRenames, 3, kLater}, {"fsync", 5, kLater},  {"fsync", 6, kLater},
      {"fsync", 2, kEarlier},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.call) + " #" + std::to_string(c.nth));
    SetUp();
    {
      DoorProcess door("/usr/bin/strace", node.path(),
                       {"-f", "-o", "/dev/null", "-e",
                        "inject=" + std::string(c.call) + ":signal=KILL:when=" +
                            std::to_string(c.nth),
                        ZORPY_BINARY});
      Caller caller(door);
      ASSERT_TRUE(caller.ArriveWithAnsi()) << caller.failure();
      caller.Write(kLater);
      EXPECT_TRUE(door.WaitForExit(kPromptTimeoutMs) != 0) << door.Ending();
    }
    VisitAndQuit();
    EXPECT_TRUE(WallIs(c.after));
    EXPECT_EQ(node.Read("ZORPY1.LCK"), "") << "nothing left pending";
  }
  // The killed saves' leftovers go at the next save.
  EXPECT_NE(Strays(), std::vector<std::string>{});
  DoorProcess door(ZORPY_BINARY, node.path());
  Caller caller(door);
  EXPECT_TRUE(caller.ArriveWithAnsi() && caller.Write(kLater) && caller.Quit())
      << caller.failure();
  EXPECT_EQ(door.WaitForExit(kPromptTimeoutMs), 0) << door.Ending();
  EXPECT_TRUE(WallIs(kLater));
  EXPECT_EQ(Strays(), std::vector<std::string>{});
}

TEST_F(WallTest, AStalledLockHolderMakesTheSaveFailWith5AndKeepsTheWall) {
  // Another node's door stopped while it holds the lock.
  node.Write("ZORPY1.LCK", "");
  int holder = open((node.path() + "/ZORPY1.LCK").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(flock(holder, LOCK_EX), 0);
  DoorOptions options;
  options.keep_errors = true;
  DoorProcess door(ZORPY_BINARY, node.path(), {}, options);
  Caller caller(door);
  EXPECT_TRUE(caller.ArriveWithAnsi() && caller.Write(kLater)) << caller.failure();
  // The caller, told "Saving...", is told that it was not, in one line.
  EXPECT_TRUE(caller.Expect("\r\n" + CenterText("ZoRpY /*/ oNEliNEr NOT Saved!", 80) + "\r\n"))
      << caller.failure();
  EXPECT_EQ(door.WaitForExit(kPromptTimeoutMs), 5) << door.Ending();
  // The sysop reads why: another door has held the lock too long.
  const std::string why = "Error 5 opening ZORPY1.LCK: lock on ZORPY1.LCK held for 10 s by another door";
  EXPECT_EQ(door.errors(), "* " + why + " - Program Aborted!\n");
  close(holder);
  EXPECT_TRUE(WallIs(kEarlier));
  EXPECT_EQ(Strays(), std::vector<std::string>{});
  std::string log = node.Read("ZORPY1.LOG");
  EXPECT_NE(log.find(" - Jane Doe has Written a New ZoRpY/*/oNE \bliNEr..\r\n" + kLater.text +
                     "\r\n"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find(" - The New ZoRpY/*/oNE \bliNEr was NOT Saved! * " + why + "\r\n"),
            std::string::npos)
      << log;
  EXPECT_TRUE(log.ends_with(" - FILE ERROR! * " + why + " - Program Aborted!\r\n")) << log;
}

TEST_F(WallTest, TheSysopsModesAreKeptAndAReadOnlyFileIsRefused) {
  const struct {
    const char* name;
    mode_t mode;
    int code;
  } cases[] = {
      {"ZORPY1.ANS", 0444, 5}, {"ZORPY1.DAT", 0400, 5}, {"ZORPY1.ASC", 0640, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    std::string path = node.path() + "/" + c.name;
    ASSERT_EQ(chmod(path.c_str(), c.mode), 0);
    if (geteuid() == 0) {
      ASSERT_EQ(chown(path.c_str(), 0, 65534), 0);
    }
    DoorOptions options;
    options.keep_errors = true;
    DoorProcess door(ZORPY_BINARY, node.path(), {}, options);
    Caller caller(door);
    EXPECT_TRUE(caller.ArriveWithAnsi() && caller.Write(kLater)) << caller.failure();
    if (c.code == 0) {
      EXPECT_TRUE(caller.Quit()) << caller.failure();
    }
    EXPECT_EQ(door.WaitForExit(kPromptTimeoutMs), c.code) << door.Ending();
    if (c.code != 0) {
      EXPECT_EQ(door.errors(),
                "* Error 5 opening " + std::string(c.name) + ": read-only - Program Aborted!\n");
    }
    EXPECT_TRUE(WallIs(c.code == 0 ? kLater : kEarlier));
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, c.mode);
    if (geteuid() == 0) {
      EXPECT_EQ(st.st_gid, 65534u);
    }
    EXPECT_EQ(Strays(), std::vector<std::string>{});
    chmod(path.c_str(), 0644);
  }
}

TEST_F(WallTest, FilesThatAreNoFilesAreNotFound) {
  // Each as the drop file ends the door as a missing one; as the menu, the
  // door's own menu is shown.
  const std::function<void(const std::string&)> makers[] = {
      [](const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0644), 0); },
      [](const std::string& path) { ASSERT_EQ(symlink("/dev/zero", path.c_str()), 0); },
  };
  for (const auto& make : makers) {
    for (const char* name : {"DORINFO1.DEF", "ZORMENU.ANS"}) {
      SCOPED_TRACE(name);
      fs::remove(node.path() + "/" + name);
      fs::remove(node.path() + "/ZORPY1.LOG");
      if (std::string(name) != "DORINFO1.DEF") node.Write("DORINFO1.DEF", DropFile());
      make(node.path() + "/" + name);
      DoorProcess door(ZORPY_BINARY, node.path());
      if (std::string(name) == "DORINFO1.DEF") {
        EXPECT_EQ(door.WaitForExit(kPromptTimeoutMs), 0) << door.Ending();
        EXPECT_NE(node.Read("ZORPY1.LOG").find("FILE ERROR! * DORINFO1.DEF Not Found"), std::string::npos);
      } else {
        Caller caller(door);
        EXPECT_TRUE(caller.ArriveWithAnsi() && caller.Quit()) << caller.failure();
        EXPECT_EQ(door.WaitForExit(kPromptTimeoutMs), 0) << door.Ending();
      }
      fs::remove(node.path() + "/" + name);
    }
  }
}

TEST_F(WallTest, ASharedLogTheDoorMayOnlyAppendToKeepsItsHistory) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run the door as another user";
  for (fs::path at = fs::path(node.path()).parent_path(); at != at.root_path();
       at = at.parent_path()) {
    struct stat st;
    if (stat(at.c_str(), &st) != 0 || !(st.st_mode & S_IXOTH))
      GTEST_SKIP() << at << " is closed to an unprivileged user";
  }
  TempDir bin;
  std::string binary = bin.path() + "/zorpy";
  fs::copy_file(ZORPY_BINARY, binary);
  fs::permissions(binary, fs::perms(0755));
  fs::permissions(bin.path(), fs::perms(0755));
  fs::permissions(node.path(), fs::perms(0755));
  // Written by every node's door, read by the sysop alone.
  const std::string history = "The history of every node\r\n";
  node.Write("ZORPY1.LOG", history);
  std::string log = node.path() + "/ZORPY1.LOG";
  ASSERT_EQ(chown(log.c_str(), 0, 65534), 0);
  ASSERT_EQ(chmod(log.c_str(), 0620), 0);
  DoorOptions options;
  options.user = 65534;
  options.group = 65534;
  DoorProcess door(binary, node.path(), {}, options);
  Caller caller(door);
  EXPECT_TRUE(caller.ArriveWithAnsi() && caller.Quit()) << caller.failure();
  EXPECT_EQ(door.WaitForExit(kPromptTimeoutMs), 0) << door.Ending();
  std::string now = node.Read("ZORPY1.LOG");
  EXPECT_TRUE(now.starts_with(history)) << now;
  EXPECT_NE(now.find("Fired Up by Jane Doe", history.size()), std::string::npos) << now;
}

}  // namespace
}  // namespace zorpy
