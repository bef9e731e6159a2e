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
#include "testing/fake_host.h"
#include "testing/test_line_ends.h"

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

struct KeyInputLineTest : ::testing::Test {
  // A caller at 2400 bps on `ends`, with the layer open.
  void Open(LineEnds& ends) {
    io.reset();  // the layer reaches the line it had: it goes first
    line = std::make_unique<PosixLine>(ends.door_in, ends.door_out);
    input = std::make_unique<CountingWait>(line.get());
    Env env = host.env();
    env.clock = &clock;
    env.input = input.get();
    env.line = line.get();
    io = std::make_unique<Layer>(env);
    DoorInit(*io);
    io->info.BaudRate = 2400;
    io->info.TimeLeft = 3600;
    OpenLink(*io, 25);
  }

  FakeHost host;  // the sysop's keyboard, files and speaker
  SkippingClock clock;
  std::unique_ptr<PosixLine> line;
  std::unique_ptr<CountingWait> input;
  std::unique_ptr<Layer> io;
};

TEST_F(KeyInputLineTest, TheCallersBytesAreKeysOnEveryKindOfLine) {
  for (LineKind kind : kLineKinds) {
    LineEnds ends(kind);
    SCOPED_TRACE(ends.name);
    Open(ends);
    EXPECT_EQ(io->state.DriverName.substr(0, 19), "POSIX line driver: ");
    // The byte 255 comes as telnet sends it, doubled.
    CallerWrites(ends, "y\r\x03\xff\xff");
    for (char key : std::string("y\r\x03\xff")) EXPECT_EQ(GetKey(*io), uint8_t(key));
    io.reset();
    line.reset();
  }
}

TEST_F(KeyInputLineTest, TheWaitSleepsUntilTheCallerTypes) {
  LineEnds ends(LineKind::kSocket);
  Open(ends);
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
    Open(ends);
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
    io.reset();
    line.reset();
  }
}

}  // namespace
}  // namespace zorpy
