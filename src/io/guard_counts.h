// What the guards count between the passes of the key wait: the caller's
// time left, the seconds since the last key, the guards' clock at the last
// count, and which warnings have been given. RunGuards (io/guards.h) reads
// them to warn and to end the run; CountTime is the one place they advance.
#ifndef ZORPY_IO_GUARD_COUNTS_H_
#define ZORPY_IO_GUARD_COUNTS_H_

#include <cstdint>

#include "host/clock.h"

namespace zorpy {

struct GuardCounts {
  int32_t TimeLeft = 0;      // seconds, from the drop file's at OpenLink
  int32_t IdleSeconds = 0;
  int32_t LastClock = 0;     // the guards' clock at the previous count, seconds
  bool MinuteWarned = false;
  bool IdleWarned = false;
};

// Whole seconds of the monotonic clock, which the guards count time in.
int32_t ElapsedClock(Clock& clock);

// Brings TimeLeft and IdleSeconds up to date by the whole seconds elapsed
// since the last count; with `counting` off the seconds pass uncounted.
void CountTime(GuardCounts& guards, Clock& clock, bool counting);

}  // namespace zorpy

#endif  // ZORPY_IO_GUARD_COUNTS_H_
