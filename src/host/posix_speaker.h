// The PC speaker on the sysop's terminal: the Linux console's own tone where
// the terminal is a virtual console that lets the door set it, otherwise one
// bell per sweep of tones, and nothing without a terminal. Never the caller.
#ifndef ZORPY_HOST_POSIX_SPEAKER_H_
#define ZORPY_HOST_POSIX_SPEAKER_H_

#include <functional>
#include <utility>

#include "host/console_device.h"
#include "host/speaker.h"

namespace zorpy {

class PosixSpeaker : public Speaker {
 public:
  // `terminal_fd` gives the sysop's terminal while the console uses it, or
  // -1; `console` rings the bell where the terminal takes no tones. The
  // console must outlive the speaker.
  PosixSpeaker(ConsoleDevice& console, std::function<int()> terminal_fd)
      : console_(console), terminal_fd_(std::move(terminal_fd)) {}
  ~PosixSpeaker() override;  // a tone left on is silenced
  PosixSpeaker(const PosixSpeaker&) = delete;
  PosixSpeaker& operator=(const PosixSpeaker&) = delete;

  void Tone(int hertz) override;
  void Off() override;

 private:
  // True when the terminal on `fd` takes the console tone ioctl.
  bool TakesTones(int fd);

  ConsoleDevice& console_;
  std::function<int()> terminal_fd_;
  int probed_fd_ = -1;
  bool tones_ = false;
  bool sounding_ = false;  // a tone is on: the next close one continues a sweep
  int last_hertz_ = 0;
};

}  // namespace zorpy

#endif  // ZORPY_HOST_POSIX_SPEAKER_H_
