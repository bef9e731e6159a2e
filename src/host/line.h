// The caller's line, in the terms of the serial driver the door was built
// for: initialise, identity, transmit, receive, status, DTR, flush, purge and
// release, each with what it returns, leaves on failure and whether it
// blocks. PosixLine is the real one (standard input and output, whatever
// they are); FakeLine records the caller's bytes and scripts their answers.
#ifndef ZORPY_HOST_LINE_H_
#define ZORPY_HOST_LINE_H_

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace zorpy {

// Every call may be made at any time, in any order, and none throws. Before
// a successful Initialise and after Release a call touches nothing and
// answers false, 0 or nothing. A lost carrier is not an error to handle:
// CarrierPresent reports it, and from then on output is dropped and nothing
// more is read (bytes already received can still be taken), while SetDtr,
// Purge and Release still act on the line. Only the waits for the caller to
// take bytes block (WriteOut, and Transmit, Drain, SetDtr and Release
// through it), each ended by the wait check, the carrier or a hang-up
// signal; every other call returns at once.
class Line {
 public:
  virtual ~Line() = default;

  // Takes the line: puts a terminal in raw mode, notes the kind of line.
  // Returns true when both sides of the line are open; false leaves the line
  // untouched and every later call a no-op. Called again, it answers whether
  // the line is still taken.
  virtual bool Initialise() = 0;
  // A text naming the kind of line (it may hold a NUL, which ends it).
  virtual std::string Identity() = 0;

  // Queues `bytes` for the caller. Returns at once, unless the queue has
  // grown past the line's buffer: then it writes out as WriteOut does.
  // Dropped without a word while there is no carrier.
  virtual void Transmit(std::string_view bytes) = 0;
  // Writes out whatever is queued; blocks while the caller takes no more,
  // until all is written, the carrier goes or the wait check says stop.
  // Leaves the queue empty in every case: what was not written is dropped.
  // It does not wait for the bytes to leave the machine (Drain does).
  virtual void WriteOut() = 0;

  // True when a byte from the caller can be taken now. Never blocks; an end
  // of the caller's input found here loses the carrier.
  virtual bool DataWaiting() = 0;
  // False once the caller has gone (end of input, a hang-up, a failed write,
  // DCD down on a modem line); it never comes back. Never blocks.
  virtual bool CarrierPresent() = 0;
  // What is known of the carrier without looking at the line again: false
  // once CarrierPresent has found it lost, a write has failed or a hang-up
  // has been signalled. Makes no system call.
  virtual bool CarrierSeen() = 0;
  // One byte from the caller (it may be 0), or 0 when none is waiting.
  // Never blocks.
  virtual uint8_t Receive() = 0;

  // Raises or lowers DTR on a serial line; where there is none, lowering
  // writes out the queue and hangs up (a socket is shut down, a pipe's
  // output closed), and raising does nothing.
  virtual void SetDtr(bool raise) = 0;
  // Writes out the queue, then blocks until the bytes have left (a serial
  // line's own queue, a socket's until acknowledged, for a bounded time),
  // the carrier goes or the wait check says stop.
  virtual void Drain() = 0;
  // Throws away what the caller has typed ahead. Never blocks.
  virtual void Purge() = 0;
  // Writes out the queue and gives the line back as it was found (a
  // terminal's settings restored). Every call after it is a no-op.
  virtual void Release() = 0;

  // Asked between the steps (a second at most) of every wait for the caller
  // to take bytes: when it answers false the wait ends and what is still
  // queued is dropped, the carrier kept. Unset, only a lost carrier or a
  // hang-up signal ends such a wait. The line keeps it until it is set
  // again (to nothing, by whoever it reaches, before they go).
  virtual void SetWaitCheck(std::function<bool()> keep_waiting) = 0;
};

}  // namespace zorpy

#endif  // ZORPY_HOST_LINE_H_
