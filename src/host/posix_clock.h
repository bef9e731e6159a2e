// The door's time on POSIX: the wall clock (local time and UTC seconds),
// CLOCK_MONOTONIC and sleeping.
#ifndef ZORPY_HOST_POSIX_CLOCK_H_
#define ZORPY_HOST_POSIX_CLOCK_H_

#include "host/clock.h"

namespace zorpy {

class PosixClock : public Clock {
 public:
  LocalTime Now() override;
  int64_t UtcSeconds() override;
  int64_t MonotonicMs() override;
  void Sleep(int ms) override;
};

}  // namespace zorpy

#endif  // ZORPY_HOST_POSIX_CLOCK_H_
