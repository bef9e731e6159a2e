/*
 * Charges whole seconds of the monotonic clock to the time left and the idle count.
 */
#include "io/guard_counts.h"

namespace zorpy {

int32_t ElapsedClock(Clock& clock) {
  return static_cast<int32_t>(clock.MonotonicMs() / 1000);
}

void CountTime(GuardCounts& guards, Clock& clock, bool counting) {
  int32_t now = ElapsedClock(clock);
  int32_t elapsed = now - guards.LastClock;
  // Moves on even with counting off, so seconds passed meanwhile are not charged when counting
  // resumes.
  guards.LastClock = now;
  if (counting) {
    guards.TimeLeft -= elapsed;
    guards.IdleSeconds += elapsed;
  }
}

}  // namespace zorpy
