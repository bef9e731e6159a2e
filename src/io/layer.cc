/*
 * Gives the monotonic clock in whole seconds: 1999 ms is 1.
 */
#include "io/layer.h"

namespace zorpy {

int32_t ElapsedClock(Clock& clock) {
  return static_cast<int32_t>(clock.MonotonicMs() / 1000);
}

}  // namespace zorpy
