#include "host/posix_line.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
#if defined(__linux__)
#include <linux/sockios.h>
#endif

#include <cerrno>

#include "host/signals.h"

namespace zorpy {

namespace {

constexpr size_t kOutputBuffer = 4096;
// A socket is written without blocking and its waits for room watch the
// signals, so its buffer can be larger: a big screen then goes out in a few
// large writes instead of hundreds of small ones.
constexpr size_t kSocketOutputBuffer = 64 * 1024;
constexpr size_t kReadChunk = 4096;
// Purge throws away at most this many reads of what is readable now, so that
// a caller who never stops sending cannot hold the door in it.
constexpr int kPurgeReads = 64;
// How long a drain waits for a socket's send queue to empty.
constexpr int64_t kSocketDrainMs = 3000;
constexpr int kDrainStepMs = 10;

int64_t NowMs() {
  struct timespec now = {};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return int64_t{now.tv_sec} * 1000 + now.tv_nsec / 1000000;
}

bool IsSocket(const struct stat& st) { return S_ISSOCK(st.st_mode); }

}  // namespace

PosixLine::PosixLine(int in_fd, int out_fd) : in_fd_(in_fd), out_fd_(out_fd) {}

PosixLine::~PosixLine() {
  if (!InUse()) return;
  WriteOut();
  RestoreTerminals();
}

bool PosixLine::Initialise() {
  if (initialised_) return InUse();
  if (fcntl(in_fd_, F_GETFL) == -1 || fcntl(out_fd_, F_GETFL) == -1) return false;
  struct stat in_st = {}, out_st = {};
  if (fstat(in_fd_, &in_st) != 0 || fstat(out_fd_, &out_st) != 0) return false;

  in_socket_ = IsSocket(in_st);
  out_socket_ = IsSocket(out_st);
  bool in_tty = isatty(in_fd_) == 1, out_tty = isatty(out_fd_) == 1;
  if (in_socket_ || out_socket_) {
    kind_ = Kind::kSocket;
    identity_ = "POSIX line driver: socket";
  } else if (in_tty || out_tty) {
    kind_ = Kind::kTty;
    tty_fd_ = out_tty ? out_fd_ : in_fd_;
    char name[256];
    identity_ = "POSIX line driver: tty";
    if (ttyname_r(tty_fd_, name, sizeof name) == 0) identity_ += std::string(" ") + name;
    if (in_tty) MakeRaw(in_fd_);
    if (out_tty && !(in_tty && in_st.st_rdev == out_st.st_rdev)) MakeRaw(out_fd_);
    // DCD counts only where the modem lines can be read and CLOCAL is off.
    int bits = 0;
    struct termios now = {};
    if (ioctl(tty_fd_, TIOCMGET, &bits) == 0 && tcgetattr(tty_fd_, &now) == 0 &&
        (now.c_cflag & CLOCAL) == 0)
      modem_fd_ = tty_fd_;
  } else {
    kind_ = Kind::kPipe;
    identity_ = "POSIX line driver: pipe";
  }

  initialised_ = true;
  carrier_ = true;
  return true;
}

int PosixLine::input_fd() const {
  // Nothing to wait for once the caller is gone, and no wait while bytes
  // are already buffered.
  return InUse() && carrier_ && !Buffered() ? in_fd_ : -1;
}

// Raw mode for the line discipline alone: every byte passes both ways
// unchanged and nothing is echoed or turned into a signal. The control flags
// (speed, framing, modem control) stay as the board set them.
void PosixLine::MakeRaw(int fd) {
  struct termios settings = {};
  if (tcgetattr(fd, &settings) != 0) return;
  saved_.push_back(SavedTerminal{fd, settings});
  settings.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR |
                                             IGNCR | ICRNL | IXON);
  settings.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  settings.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  settings.c_cc[VMIN] = 1;
  settings.c_cc[VTIME] = 0;
  tcsetattr(fd, TCSANOW, &settings);
}

void PosixLine::RestoreTerminals() {
  for (const SavedTerminal& saved : saved_) tcsetattr(saved.fd, TCSANOW, &saved.settings);
  saved_.clear();
}

void PosixLine::Transmit(std::string_view bytes) {
  if (!InUse() || !carrier_ || output_closed_) return;
  out_.append(bytes);
  if (out_.size() >= (out_socket_ ? kSocketOutputBuffer : kOutputBuffer)) WriteOut();
}

void PosixLine::WriteOut() {
  size_t done = 0;
  while (done < out_.size() && InUse() && carrier_ && !output_closed_) {
    const char* from = out_.data() + done;
    size_t size = out_.size() - done;
    // A socket is written without blocking, so that a signal always gets a
    // look in while the caller is slow to take the bytes.
    ssize_t n = out_socket_ ? send(out_fd_, from, size, MSG_NOSIGNAL | MSG_DONTWAIT)
                            : write(out_fd_, from, size);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      if (HangupSignalled()) LoseCarrier();
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      WaitForRoom();
    } else {
      LoseCarrier();
    }
  }
  out_.clear();
}

bool PosixLine::WaitForRoom() {
  for (;;) {
    if (HangupSignalled()) {
      LoseCarrier();
      return false;
    }
    struct pollfd room = {out_fd_, POLLOUT, 0};
    int n = poll(&room, 1, 1000);
    if (n > 0) {
      if (room.revents & (POLLERR | POLLNVAL)) {
        LoseCarrier();
        return false;
      }
      return true;  // room, or a hang-up that the next write reports
    }
    if (n < 0 && errno != EINTR) {
      LoseCarrier();
      return false;
    }
  }
}

void PosixLine::Fill() {
  if (!InUse() || !carrier_ || Buffered()) return;
  in_.clear();
  in_pos_ = 0;
  struct pollfd readable = {in_fd_, POLLIN, 0};
  if (poll(&readable, 1, 0) <= 0) return;
  if (readable.revents & POLLNVAL) {
    LoseCarrier();
    return;
  }
  char buffer[kReadChunk];
  ssize_t n = in_socket_ ? recv(in_fd_, buffer, sizeof buffer, MSG_DONTWAIT)
                         : read(in_fd_, buffer, sizeof buffer);
  if (n > 0) {
    in_.assign(buffer, static_cast<size_t>(n));
  } else if (n == 0 || (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)) {
    LoseCarrier();  // end of file, or the line is gone (EIO on a hung-up tty)
  }
}

bool PosixLine::DataWaiting() {
  Fill();
  return InUse() && Buffered();
}

bool PosixLine::CarrierPresent() {
  if (!InUse()) return false;
  if (carrier_ && HangupSignalled()) LoseCarrier();
  Fill();
  if (carrier_ && modem_fd_ >= 0) {
    int bits = 0;
    if (ioctl(modem_fd_, TIOCMGET, &bits) != 0 || (bits & TIOCM_CAR) == 0) LoseCarrier();
  }
  return carrier_;
}

uint8_t PosixLine::Receive() {
  if (!DataWaiting()) return 0;
  return static_cast<uint8_t>(in_[in_pos_++]);
}

void PosixLine::LoseCarrier() {
  carrier_ = false;
  out_.clear();
}

void PosixLine::SetDtr(bool raise) {
  if (!InUse()) return;
  if (kind_ == Kind::kTty) {
    int dtr = TIOCM_DTR;
    ioctl(tty_fd_, raise ? TIOCMBIS : TIOCMBIC, &dtr);  // a pseudo-terminal has none
    return;
  }
  if (raise || output_closed_) return;
  WriteOut();
  CloseOutput();
}

// Hangs up where there is no DTR line: a socket is shut down, and standard
// output of a pipe pair is closed. The descriptor number stays taken (by
// /dev/null) so that no file the door opens later can land on it.
void PosixLine::CloseOutput() {
  output_closed_ = true;
  if (kind_ == Kind::kSocket) {
    if (out_socket_) shutdown(out_fd_, SHUT_RDWR);
    if (in_socket_ && in_fd_ != out_fd_) shutdown(in_fd_, SHUT_RDWR);
    return;
  }
  int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (null < 0) return;  // then the pipe stays open but is never written again
  dup2(null, out_fd_);
  close(null);
}

void PosixLine::Drain() {
  if (!InUse()) return;
  WriteOut();
  if (!carrier_) return;
  if (kind_ == Kind::kTty && isatty(out_fd_) == 1) {
    while (tcdrain(out_fd_) != 0 && errno == EINTR && !HangupSignalled()) {
    }
  } else if (out_socket_) {
    WaitForSendQueue();
  }
}

// Waits, bounded, until the socket has sent (and, for a stream to another
// host, had acknowledged) everything, or the caller is gone.
void PosixLine::WaitForSendQueue() {
#if defined(SIOCOUTQ)
  int64_t until = NowMs() + kSocketDrainMs;
  for (;;) {
    int queued = 0;
    if (ioctl(out_fd_, SIOCOUTQ, &queued) != 0 || queued <= 0) return;
    int error = 0;
    socklen_t size = sizeof error;
    if (getsockopt(out_fd_, SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0 ||
        HangupSignalled()) {
      LoseCarrier();
      return;
    }
    if (NowMs() >= until) return;
    poll(nullptr, 0, kDrainStepMs);
  }
#endif
}

void PosixLine::Purge() {
  if (!InUse()) return;
  in_.clear();
  in_pos_ = 0;
  if (isatty(in_fd_) == 1) tcflush(in_fd_, TCIFLUSH);
  for (int i = 0; i < kPurgeReads && carrier_; ++i) {
    Fill();
    if (!Buffered()) break;
    in_.clear();
    in_pos_ = 0;
  }
}

void PosixLine::Release() {
  if (!InUse()) return;
  WriteOut();
  RestoreTerminals();
  released_ = true;
}

}  // namespace zorpy
