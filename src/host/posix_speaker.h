// The PC speaker on the sysop's terminal: the Linux console's own tone where
// the terminal is a virtual console that lets the door set it, otherwise one
// bell per sweep of tones, and nothing without a terminal. Never the caller.
#ifndef ZORPY_HOST_POSIX_SPEAKER_H_
#define ZORPY_HOST_POSIX_SPEAKER_H_

#include "host/curses_console.h"
#include "host/speaker.h"

namespace zorpy {

class PosixSpeaker : public Speaker {
 public:
  // The console must outlive the speaker.
  explicit PosixSpeaker(CursesConsole& console) : console_(console) {}
  ~PosixSpeaker() override;  // a tone left on is silenced
  PosixSpeaker(const PosixSpeaker&) = delete;
  PosixSpeaker& operator=(const PosixSpeaker&) = delete;

  void Tone(int hertz) override;
  void Off() override;

 private:
  // True when the terminal on `fd` takes the console tone ioctl.
  bool TakesTones(int fd);

  CursesConsole& console_;
  int probed_fd_ = -1;
  bool tones_ = false;
  bool sounding_ = false;  // a tone is on: the next close one continues a sweep
  int last_hertz_ = 0;
};

}  // namespace zorpy

#endif  // ZORPY_HOST_POSIX_SPEAKER_H_
