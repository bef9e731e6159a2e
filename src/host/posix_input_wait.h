// The wait for input on POSIX: a poll(2) over the descriptors the door reads
// (each asked of the part that owns it, at every wait) and the signal
// wake-up, so that no wait ever spins and a hang-up ends one at once.
#ifndef ZORPY_HOST_POSIX_INPUT_WAIT_H_
#define ZORPY_HOST_POSIX_INPUT_WAIT_H_

#include <functional>
#include <utility>
#include <vector>

#include "host/input_wait.h"

namespace zorpy {

class PosixInputWait : public InputWait {
 public:
  // Each source gives the descriptor to wake for now, or -1 for none; the
  // parts they ask must outlive the wait.
  explicit PosixInputWait(std::vector<std::function<int()>> sources)
      : sources_(std::move(sources)) {}

  void WaitForInput(int timeout_ms) override;

 private:
  std::vector<std::function<int()>> sources_;
};

}  // namespace zorpy

#endif  // ZORPY_HOST_POSIX_INPUT_WAIT_H_
