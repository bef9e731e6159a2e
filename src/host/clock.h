// The door's time: the wall clock in local time for the log's stamps and in
// UTC for stamps that mean the same on every board, a monotonic clock for
// counting a caller's seconds, and pauses. PosixClock is
// the real one; FakeClock runs virtual time for tests.
#ifndef ZORPY_HOST_CLOCK_H_
#define ZORPY_HOST_CLOCK_H_

#include <cstdint>

namespace zorpy {

struct LocalTime {
  int year = 1980;  // full year
  int month = 1;    // 1-12
  int day = 1;      // 1-31
  int hour = 0;     // 0-23
  int minute = 0;
  int second = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;

  // The wall clock, in local time.
  virtual LocalTime Now() = 0;

  // The wall clock as seconds since 1970-01-01 00:00 UTC.
  virtual int64_t UtcSeconds() = 0;

  // Milliseconds of a clock that never jumps; only differences mean anything.
  virtual int64_t MonotonicMs() = 0;

  // Returns after `ms` milliseconds.
  virtual void Sleep(int ms) = 0;
};

}  // namespace zorpy

#endif  // ZORPY_HOST_CLOCK_H_
