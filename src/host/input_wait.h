// The door's one wait for input: it blocks until the caller's line, the
// sysop's keyboard or a signal may have something to read, or until the
// timeout. PosixInputWait is the real one; FakeClock waits in virtual time.
#ifndef ZORPY_HOST_INPUT_WAIT_H_
#define ZORPY_HOST_INPUT_WAIT_H_

namespace zorpy {

class InputWait {
 public:
  virtual ~InputWait() = default;

  // Returns when an input may be ready, or after `timeout_ms` (at once for
  // 0 or less). It may return early; the caller looks again and waits again.
  virtual void WaitForInput(int timeout_ms) = 0;
};

}  // namespace zorpy

#endif  // ZORPY_HOST_INPUT_WAIT_H_
