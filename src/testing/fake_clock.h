// Virtual time for tests, and the wait for input on it: pauses and waits
// advance the clock at once, so a visit of minutes runs in milliseconds.
// Fake inputs register when they next have something to read, so a wait
// ends as soon as a scripted key is due.
#ifndef ZORPY_TESTING_FAKE_CLOCK_H_
#define ZORPY_TESTING_FAKE_CLOCK_H_

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "host/clock.h"
#include "host/input_wait.h"

namespace zorpy {

class FakeClock : public Clock, public InputWait {
 public:
  explicit FakeClock(LocalTime start = {2026, 12, 22, 21, 15, 0});

  LocalTime Now() override;
  // The start day and time counted as UTC, moved on as Now is.
  int64_t UtcSeconds() override;
  int64_t MonotonicMs() override { return now_ms_; }
  void Sleep(int ms) override;
  void WaitForInput(int timeout_ms) override;

  void Advance(int64_t ms);
  // Moves the wall clock only, as a clock change or daylight saving would.
  void ShiftWallClock(int64_t seconds) { wall_shift_s_ += seconds; }
  // Called at the start of every Sleep, before the clock moves, so that a
  // test can see what the door had done when it paused.
  std::function<void(int ms)> on_sleep;

  // A source reports the virtual time at which it next has input, if any.
  void AddInput(std::function<std::optional<int64_t>()> next_input_ms);

  int64_t now_ms() const { return now_ms_; }
  // Every Sleep in order, in milliseconds.
  const std::vector<int>& sleeps() const { return sleeps_; }
  // How many times the door waited for input.
  int waits() const { return waits_; }

 private:
  LocalTime start_;
  int64_t now_ms_ = 0;
  int64_t wall_shift_s_ = 0;
  std::vector<std::function<std::optional<int64_t>()>> inputs_;
  std::vector<int> sleeps_;
  int waits_ = 0;
};

}  // namespace zorpy

#endif  // ZORPY_TESTING_FAKE_CLOCK_H_
