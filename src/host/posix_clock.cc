/*
 * Thin wrappers over the system's clock and sleep calls that keep no state, so calls need no
 * order.
 */
#include "host/posix_clock.h"

#include <time.h>

#include <cerrno>

namespace zorpy {

LocalTime PosixClock::Now() {
  time_t now = time(nullptr);
  struct tm local = {};
  localtime_r(&now, &local);
  return LocalTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                   local.tm_hour,        local.tm_min,     local.tm_sec};
}

int64_t PosixClock::UtcSeconds() { return static_cast<int64_t>(time(nullptr)); }

int64_t PosixClock::MonotonicMs() {
  struct timespec now = {};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return int64_t{now.tv_sec} * 1000 + now.tv_nsec / 1000000;
}

void PosixClock::Sleep(int ms) {
  if (ms <= 0) return;
  struct timespec left = {ms / 1000, (ms % 1000) * 1000000L};
  // nanosleep writes the unslept remainder back into left, so a signal interrupts the wait without
  // shortening it.
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}


}  // namespace zorpy
