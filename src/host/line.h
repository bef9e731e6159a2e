// The caller's line, in the terms of the serial driver the door was built
// for: initialise, identity, transmit, receive, status, DTR, flush, purge and
// release. PosixLine is the real one (standard input and output, whatever
// they are); FakeLine records the caller's bytes and scripts their answers.
#ifndef ZORPY_HOST_LINE_H_
#define ZORPY_HOST_LINE_H_

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace zorpy {

class Line {
 public:
  virtual ~Line() = default;

  // Takes the line; true when it answers. Nothing touches the line before.
  virtual bool Initialise() = 0;
  // A text naming the kind of line.
  virtual std::string Identity() = 0;

  // Queues bytes for the caller; they go out when the buffer fills and
  // before every wait (WriteOut).
  virtual void Transmit(std::string_view bytes) = 0;
  // Writes out whatever is queued, without waiting for it to drain.
  virtual void WriteOut() = 0;

  virtual bool DataWaiting() = 0;
  virtual bool CarrierPresent() = 0;
  // One byte from the caller; called only while DataWaiting().
  virtual uint8_t Receive() = 0;

  virtual void SetDtr(bool raise) = 0;
  // Writes out the queue and waits until it has left.
  virtual void Drain() = 0;
  // Throws away what the caller has typed ahead.
  virtual void Purge() = 0;
  // Writes out the queue and gives the line back as it was found.
  virtual void Release() = 0;

  // Asked between the steps (a second at most) of every wait for the caller
  // to take bytes: when it answers false the wait ends and what is still
  // queued is dropped, the carrier kept. Unset, only a lost carrier or a
  // hang-up signal ends such a wait.
  virtual void SetWaitCheck(std::function<bool()> keep_waiting) = 0;
};

}  // namespace zorpy

#endif  // ZORPY_HOST_LINE_H_
