/*
 * Polls the descriptors its sources offer at this moment, plus the signal wake-up, for one bounded
 * sleep.
 */
#include "host/posix_input_wait.h"

#include <poll.h>

#include "host/signals.h"

namespace zorpy {

void PosixInputWait::WaitForInput(int timeout_ms) {
  std::vector<struct pollfd> fds;
  for (auto& source : sources_) {
    if (int fd = source(); fd >= 0) fds.push_back({fd, POLLIN, 0});
  }
  if (int wake = SignalWakeFd(); wake >= 0) fds.push_back({wake, POLLIN, 0});
  if (HangupSignalled()) return;  // the guards are to see it now
  // poll would wait without end on a negative timeout, so one becomes 0: a look without waiting.
  poll(fds.data(), fds.size(), timeout_ms < 0 ? 0 : timeout_ms);
  DrainSignalWakeFd();
}

}  // namespace zorpy
