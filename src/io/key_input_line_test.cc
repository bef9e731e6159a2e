// The key wait over the real line: the caller's bytes as keys, a wait that
// sleeps until the caller types, and a hang-up as a lost carrier.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "host/posix_clock.h"
#include "host/posix_input_wait.h"
#include "host/posix_line.h"
#include "io/door_init.h"
#include "io/key_input.h"
#include "io/open_link.h"
#include "io/program_end.h"
#include "testing/test_line_ends.h"
#include "testing/test_run.h"

namespace zorpy {
namespace {

// Real time, with pauses skipped, not slept.
class SkippingClock : public Clock {
 public:
  LocalTime Now() override { return real.Now(); }
  int64_t UtcSeconds() override { return real.UtcSeconds(); }
  int64_t MonotonicMs() override { return real.MonotonicMs(); }
  void Sleep(int) override {}

  PosixClock real;
};

// The real wait for the caller's bytes, counted.
class CountingWait : public InputWait {
 public:
  explicit CountingWait(PosixLine* line) : real({[line] { return line->input_fd(); }}) {}
  void WaitForInput(int timeout_ms) override {
    ++waits;
    real.WaitForInput(timeout_ms);
  }

  PosixInputWait real;
  int waits = 0;
};

// The doubles of FakeHost for the sysop's keyboard, files and speaker; the
// caller's line real, on a pair of ends, with the real wait over it and a
// clock that skips pauses.
struct RealLineHost {
  RealLineHost(LineEnds& ends, Clock* skipping)
      : clock(skipping), line(ends.door_in, ends.door_out), input(&line) {}
  Env env() {
    Env env = fake.env();
    env.clock = clock;
    env.input = &input;
    env.line = &line;
    return env;
  }

  FakeHost fake;
  Clock* clock;
  PosixLine line;
  CountingWait input;
};

struct KeyInputLineTest : ::testing::Test {
  // A caller at 2400 bps on `ends`, with the layer open.
  void Connect(LineEnds& ends) {
    Close();  // the layer reaches the line it had: both go before the next
    run = std::make_unique<BasicTestRun<RealLineHost>>(ends, &clock);
    io = &run->io;
    input = &run->host.input;
    DoorInit(*io, run->config);
    run->Open({});
  }
  // The layer goes, and the line under it.
  void Close() {
    io = nullptr;
    input = nullptr;
    run.reset();
  }

  SkippingClock clock;
  std::unique_ptr<BasicTestRun<RealLineHost>> run;
  Layer* io = nullptr;
  CountingWait* input = nullptr;
};

TEST_F(KeyInputLineTest, TheCallersBytesAreKeysOnEveryKindOfLine) {
  for (LineKind kind : kLineKinds) {
    LineEnds ends(kind);
    SCOPED_TRACE(ends.name);
    Connect(ends);
    EXPECT_EQ(io->settings.DriverName.substr(0, 19), "POSIX line driver: ");
    // The byte 255 comes as telnet sends it, doubled.
    CallerWrites(ends, "y\r\x03\xff\xff");
    for (char key : std::string("y\r\x03\xff")) EXPECT_EQ(GetKey(*io), uint8_t(key));
    Close();
  }
}

TEST_F(KeyInputLineTest, TheWaitSleepsUntilTheCallerTypes) {
  LineEnds ends(LineKind::kSocket);
  Connect(ends);
  std::thread caller([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    CallerWrites(ends, "k");
  });
  int64_t start = clock.MonotonicMs();
  EXPECT_EQ(GetKey(*io), 'k');
  caller.join();
  EXPECT_GE(clock.MonotonicMs() - start, 250);
  // One wait, or one more where a whole second of the guards' clock passed:
  // the loop never spins while nothing comes.
  EXPECT_LE(input->waits, 3);
}

TEST_F(KeyInputLineTest, ACallerHangingUpEndsTheWaitAsALostCarrier) {
  for (LineKind kind : kLineKinds) {
    LineEnds ends(kind);
    SCOPED_TRACE(ends.name);
    Connect(ends);
    input->waits = 0;
    std::thread caller([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      ends.Close(ends.caller_write);
    });
    int code = -1;
    try {
      GetKey(*io);
    } catch (const ProgramEnd& end) {
      code = end.exit_code;
    }
    caller.join();
    EXPECT_EQ(code, 0);
    EXPECT_FALSE(io->state.Running);
    EXPECT_LE(input->waits, 3);
    Close();
  }
}

}  // namespace
}  // namespace zorpy
