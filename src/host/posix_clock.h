// The door's time on POSIX: local wall-clock time, CLOCK_MONOTONIC, sleeping,
// and a poll(2) over the descriptors the door reads (the caller's line, the
// sysop's keyboard, the signal wake-up), so that no wait ever spins.
#ifndef ZORPY_HOST_POSIX_CLOCK_H_
#define ZORPY_HOST_POSIX_CLOCK_H_

#include <functional>
#include <vector>

#include "host/clock.h"

namespace zorpy {

class PosixClock : public Clock {
 public:
  LocalTime Now() override;
  int64_t MonotonicMs() override;
  void Sleep(int ms) override;
  void WaitForInput(int timeout_ms) override;

  // A descriptor to wake for, read again at every wait; -1 means none now.
  void Watch(std::function<int()> fd);

 private:
  std::vector<std::function<int()>> watched_;
};

}  // namespace zorpy

#endif  // ZORPY_HOST_POSIX_CLOCK_H_
