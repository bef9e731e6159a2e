#include "host/posix_speaker.h"

#include <sys/ioctl.h>

#include <algorithm>
#include <cstdlib>

#ifdef __linux__
#include <linux/kd.h>
#endif

namespace zorpy {

namespace {
constexpr int kTimerHertz = 1193180;  // the PC timer that drives the speaker
}

PosixSpeaker::~PosixSpeaker() { Off(); }

bool PosixSpeaker::TakesTones(int fd) {
  if (fd != probed_fd_) {
    probed_fd_ = fd;
#ifdef KIOCSOUND
    // Silence is a harmless probe, and it fails where the door may not set
    // the tone (not a virtual console, or not the door's own).
    tones_ = ioctl(fd, KIOCSOUND, 0) == 0;
#else
    tones_ = false;
#endif
  }
  return tones_;
}

void PosixSpeaker::Tone(int hertz) {
  if (hertz <= 0) {
    Off();
    return;
  }
  bool new_sweep = !sounding_ || std::abs(hertz - last_hertz_) > 1;
  sounding_ = true;
  last_hertz_ = hertz;
  int fd = terminal_fd_();
  if (fd < 0) return;
  if (TakesTones(fd)) {
#ifdef KIOCSOUND
    ioctl(fd, KIOCSOUND, std::max(1, kTimerHertz / hertz));
#endif
  } else if (new_sweep) {
    console_.Bell();
  }
}

void PosixSpeaker::Off() {
  bool was_sounding = sounding_;
  sounding_ = false;
  int fd = terminal_fd_();
  if (was_sounding && fd >= 0 && TakesTones(fd)) {
#ifdef KIOCSOUND
    ioctl(fd, KIOCSOUND, 0);
#endif
  }
}

}  // namespace zorpy
