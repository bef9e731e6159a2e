// The caller's line on POSIX: the door's standard input and output, whatever
// they are (a socket, a pseudo-terminal or serial tty, or a pair of pipes),
// in the serial driver's terms. Nothing touches the descriptors before
// Initialise; a terminal put in raw mode gets its settings back at Release and
// when the line is destroyed. A vanished caller is a lost carrier, never a
// crash or an endless wait on a dead descriptor.
#ifndef ZORPY_HOST_POSIX_LINE_H_
#define ZORPY_HOST_POSIX_LINE_H_

#include <termios.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/line.h"

namespace zorpy {

class PosixLine : public Line {
 public:
  // `in_fd` carries the caller's bytes and `out_fd` the door's (0 and 1 for a
  // board's door).
  PosixLine(int in_fd, int out_fd);
  ~PosixLine() override;
  PosixLine(const PosixLine&) = delete;
  PosixLine& operator=(const PosixLine&) = delete;

  // Answers when both descriptors are open.
  bool Initialise() override;
  // "POSIX line driver: socket", "... tty /dev/pts/3", "... pipe".
  std::string Identity() override { return identity_; }
  void Transmit(std::string_view bytes) override;
  void WriteOut() override;
  bool DataWaiting() override;
  bool CarrierPresent() override;
  bool CarrierSeen() override;
  uint8_t Receive() override;
  // A tty's DTR line; lowering shuts a socket down and closes a pipe.
  void SetDtr(bool raise) override;
  void Drain() override;
  void Purge() override;
  void Release() override;
  void SetWaitCheck(std::function<bool()> keep_waiting) override {
    keep_waiting_ = std::move(keep_waiting);
  }

  // The descriptor a wait for the caller's bytes is to wake for: -1 before
  // Initialise, after Release, once the caller is gone and while bytes are
  // already buffered.
  int input_fd() const;

 private:
  enum class Kind { kSocket, kTty, kPipe };
  struct SavedTerminal {
    int fd;
    struct termios settings;
  };

  bool InUse() const { return initialised_ && !released_; }
  void MakeRaw(int fd);
  void RestoreTerminals();
  // Writes all of `bytes` as WriteOut writes the queue, waiting for room
  // while the caller takes no more.
  void Write(std::string_view bytes);
  // Reads what the caller has sent so far into the input buffer, without
  // waiting; an end of file, a hang-up or a read error loses the carrier.
  void Fill();
  bool Buffered() const { return in_pos_ < in_.size(); }
  // Waits, in steps of a second at most, until the output descriptor takes
  // more; false when the carrier went or the wait check ended the wait.
  bool WaitForRoom();
  // False, with the carrier lost, once a hang-up signal has come.
  bool NoHangup();
  bool KeepWaiting() { return NoHangup() && (!keep_waiting_ || keep_waiting_()); }
  void LoseCarrier();
  void CloseOutput();
  // Waits until the output queue has left, for at most `bound_ms` when it
  // is not negative.
  void WaitForSendQueue(int64_t bound_ms);

  int in_fd_;
  int out_fd_;
  bool initialised_ = false;
  bool released_ = false;
  bool carrier_ = false;
  bool output_closed_ = false;  // DTR lowered on a socket or a pipe
  Kind kind_ = Kind::kPipe;
  bool in_socket_ = false;
  bool out_socket_ = false;
  int tty_fd_ = -1;    // the terminal for DTR, drain and purge
  int modem_fd_ = -1;  // a terminal whose DCD line is the carrier
  std::string identity_ = "POSIX line driver";
  std::vector<SavedTerminal> saved_;
  int out_flags_ = -1;  // the output descriptor's own flags, made non-blocking
  std::function<bool()> keep_waiting_;
  std::string out_;  // queued for the caller
  std::string in_;   // received, not yet taken from in_pos_ on
  size_t in_pos_ = 0;
};

}  // namespace zorpy

#endif  // ZORPY_HOST_POSIX_LINE_H_
