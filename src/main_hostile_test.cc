// The real binary under hostile conditions: a caller who stops taking bytes,
// a hang-up signal while a write is blocked, a kill in the middle of a save,
// a stalled lock holder, files that are not files and the sysop's own
// modes. The door ends as its guards say, and the wall is always one save's.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "host/test_door_process.h"
#include "host/test_temp_dir.h"
#include "test_caller.h"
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

}  // namespace
}  // namespace zorpy
