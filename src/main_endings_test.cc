// How the real binary ends when the machine fails it: a signal that ends
// it still gives the caller's terminal back as the board handed it over;
// too few descriptors are a failed open with its own number, never a
// missing drop file; and a stalled system log never holds the door, which
// answers a hang-up within two seconds.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "testing/sanitizers.h"
#include "testing/test_caller.h"
#include "testing/test_door_process.h"
#include "testing/test_system_log.h"
#include "testing/test_temp_dir.h"
#include "testing/test_terminal.h"
#include "wall/one_liner_files.h"

namespace zorpy {
namespace {

int64_t NowMs() {
  struct timespec now = {};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return int64_t{now.tv_sec} * 1000 + now.tv_nsec / 1000000;
}

TEST(FatalSignalTest, ASignalThatEndsTheDoorLeavesTheCallersTerminalAsTheBoardHandedItOver) {
  for (int signal : {SIGINT, SIGQUIT, SIGUSR1, SIGALRM, SIGABRT}) {
    SCOPED_TRACE(strsignal(signal));
    TempDir node;
    node.Write("DORINFO1.DEF", DropFile());
    DoorOptions options;
    options.line = DoorOptions::Line::kPty;
    options.limits = {{RLIMIT_CORE, 0}};
    DoorProcess door(ZORPY_BINARY, node.path(), {}, options);
    Caller caller(door);
    ASSERT_TRUE(caller.ArriveWithAnsi() && caller.Expect(kMenuPrompt)) << caller.failure();
    ASSERT_EQ(door.LineSettings().value().c_lflag & ICANON, 0u) << "raw while the door runs";
    door.Signal(signal);
    EXPECT_EQ(door.WaitForExit(kPromptTimeoutMs), std::nullopt);
    EXPECT_EQ(door.Ending(), "signal " + std::to_string(signal)) << "ended as the signal ends it";
    EXPECT_TRUE(SameSettings(door.LineSettings().value(), door.StartingSettings()));
  }
}

// With any number of descriptors, the door either runs the visit or ends
// with error 4 naming the file it could not open; never a missing drop
// file, never 0 without a visit.
TEST(DescriptorLimitTest, TooFewDescriptorsEndTheDoorWithError4AndNeverAsAMissingDropFile) {
  if (kAddressSanitizer) GTEST_SKIP() << "the sanitizers' runtime needs descriptors of its own";
  constexpr int kFewest = 3, kMost = 16;
  struct Run {
    TempDir node;
    std::optional<int> code;
    bool visited = false;
    std::string errors;
  };
  std::vector<std::unique_ptr<Run>> runs;
  std::vector<std::thread> threads;
  for (int limit = kFewest; limit <= kMost; ++limit) {
    Run& run = *runs.emplace_back(std::make_unique<Run>());
    run.node.Write("DORINFO1.DEF", DropFile());
    threads.emplace_back([&run, limit] {
      DoorOptions options;
      options.keep_errors = true;
      options.limits = {{RLIMIT_NOFILE, limit}};
      DoorProcess door(ZORPY_BINARY, run.node.path(), {}, options);
      door.ReadUntilDone(
          [&] {
            return door.Ended() || door.received().find(kCursorRequest) != std::string::npos;
          },
          kPromptTimeoutMs);
      if (!door.Ended()) {
        Caller caller(door);
        run.visited = caller.ArriveWithAnsi() && caller.Quit();
      }
      run.code = door.WaitForExit(kPromptTimeoutMs);
      run.errors = door.errors();
    });
  }
  for (std::thread& thread : threads) thread.join();
  bool drop_file_refused = false;
  for (int limit = kFewest; limit <= kMost; ++limit) {
    const Run& run = *runs[static_cast<size_t>(limit - kFewest)];
    SCOPED_TRACE("RLIMIT_NOFILE " + std::to_string(limit));
    if (run.errors.find("error while loading shared libraries") != std::string::npos)
      continue;  // too few for the program to start at all
    std::string log = run.node.Read("ZORPY1.LOG");
    EXPECT_EQ(log.find("Not Found"), std::string::npos) << log;
    ASSERT_TRUE(run.code.has_value());
    if (*run.code == 0) {
      EXPECT_TRUE(run.visited);
      EXPECT_NE(log.find("has Quit and Returned to the BBS"), std::string::npos) << log;
      continue;
    }
    EXPECT_EQ(*run.code, 4) << run.errors;
    EXPECT_TRUE(run.errors.starts_with("* Error 4 opening ")) << run.errors;
    drop_file_refused |=
        run.errors == "* Error 4 opening DORINFO1.DEF: Too many open files - Program Aborted!\n";
  }
  EXPECT_TRUE(drop_file_refused) << "no limit met the drop file's open";
  EXPECT_EQ(*runs.back()->code, 0) << "enough descriptors for a visit";
}

// A save that fails (a read-only ZORPY1.ANS) reports to the system log
// before the door ends with 5: to a daemon that reads, the report arrives;
// to a stalled one it is dropped, and the door, hung up meanwhile, ends
// within two seconds all the same.
TEST(StalledSystemLogTest, AFailureReportNeverWaitsForTheLogAndAHangUpIsAnsweredInTwoSeconds) {
  std::string why_not;
  if (!TestSystemLog::Available(&why_not)) GTEST_SKIP() << why_not;
  for (auto daemon : {TestSystemLog::Daemon::kReads, TestSystemLog::Daemon::kStalled}) {
    bool stalled = daemon == TestSystemLog::Daemon::kStalled;
    SCOPED_TRACE(stalled ? "a stalled daemon" : "a daemon that reads");
    TestSystemLog log(daemon);
    TempDir node;
    node.Write("DORINFO1.DEF", DropFile());
    OneLinerEntry entry = EntryFor({"9", "The one before", false, false});
    node.Write("ZORPY1.DAT", DatFileBytes(entry));
    node.Write("ZORPY1.ANS", AnsFileBytes(entry));
    node.Write("ZORPY1.ASC", AscFileBytes(entry));
    ASSERT_EQ(chmod((node.path() + "/ZORPY1.ANS").c_str(), 0444), 0);
    DoorOptions options;
    options.keep_errors = true;
    DoorProcess door(log.Program(ZORPY_BINARY), node.path(), log.Arguments(ZORPY_BINARY, {}),
                     options);
    Caller caller(door);
    ASSERT_TRUE(caller.ArriveWithAnsi()) << caller.failure();
    EXPECT_TRUE(caller.Write({"12", "Never saved", false, false})) << caller.failure();
    // The report goes to the sysop's screen first, then to the system log,
    // where a door that waited for room would be stuck, deaf to the signal.
    EXPECT_TRUE(door.ReadUntilDone(
        [&] { return door.errors().find("* Error 5") != std::string::npos; }, kPromptTimeoutMs));
    door.Signal(SIGHUP);
    int64_t hung_up = NowMs();
    std::optional<int> code = door.WaitForExit(kPromptTimeoutMs);
    EXPECT_LE(NowMs() - hung_up, 2000) << "the hang-up was not answered in two seconds";
    EXPECT_EQ(code, 5) << door.Ending();
    EXPECT_EQ(door.errors(), "* Error 5 opening ZORPY1.ANS: read-only - Program Aborted!\n");
    const std::string report =
        "<11> zorpy: * Error 5 opening ZORPY1.ANS: read-only - Program Aborted! "
        "(node directory " + node.path() + ")\n";
    if (stalled) {
      EXPECT_EQ(log.Lines().find(" zorpy: "), std::string::npos) << "the report was dropped";
    } else {
      EXPECT_EQ(log.Lines(), report);
    }
  }
}

}  // namespace
}  // namespace zorpy
