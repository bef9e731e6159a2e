#include "host/posix_line.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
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

// What is queued goes out in writes of up to this size, on every kind of
// line: a big screen then goes out in a few large writes instead of
// hundreds of small ones.
constexpr size_t kOutputBuffer = 64 * 1024;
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

// A TCP socket sends what it is given at once: the door's last bytes before
// a wait (a prompt behind a screen) must not sit waiting for the caller's
// acknowledgement of the screen. Other sockets refuse the option harmlessly.
void SendAtOnce(int fd) {
  int on = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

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
    if (out_socket_) SendAtOnce(out_fd_);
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

  // Written without blocking on every kind of line, so that no write can
  // hold the door while the caller takes nothing; the flags are the board's
  // again when the line is given back.
  if (!out_socket_) {
    int flags = fcntl(out_fd_, F_GETFL);
    if (flags != -1 && (flags & O_NONBLOCK) == 0) {
      RestoreFlagsOnFatalSignal(out_fd_, flags);
      if (fcntl(out_fd_, F_SETFL, flags | O_NONBLOCK) == 0) {
        out_flags_ = flags;
      } else {
        ForgetRestoreOnFatalSignal(out_fd_);
      }
    }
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
  RestoreModesOnFatalSignal(fd, settings);
  settings.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR |
                                             IGNCR | ICRNL | IXON);
  settings.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  settings.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  settings.c_cc[VMIN] = 1;
  settings.c_cc[VTIME] = 0;
  tcsetattr(fd, TCSANOW, &settings);
}

void PosixLine::RestoreTerminals() {
  for (const SavedTerminal& saved : saved_) {
    tcsetattr(saved.fd, TCSANOW, &saved.settings);
    ForgetRestoreOnFatalSignal(saved.fd);
  }
  saved_.clear();
  if (out_flags_ != -1) fcntl(out_fd_, F_SETFL, out_flags_);
  out_flags_ = -1;
  ForgetRestoreOnFatalSignal(out_fd_);
}

void PosixLine::Transmit(std::string_view bytes) {
  if (!InUse() || !carrier_ || output_closed_) return;
  // A block as big as the buffer goes out from where it lies, after what
  // is queued, rather than being copied into the queue first.
  if (bytes.size() >= kOutputBuffer) {
    WriteOut();
    Write(bytes);
    return;
  }
  out_.append(bytes);
  if (out_.size() >= kOutputBuffer) WriteOut();
}

void PosixLine::WriteOut() {
  Write(out_);
  out_.clear();
}

void PosixLine::Write(std::string_view bytes) {
  size_t done = 0;
  while (done < bytes.size() && InUse() && carrier_ && !output_closed_) {
    const char* from = bytes.data() + done;
    size_t size = bytes.size() - done;
    // Never blocks (a socket by its flag, anything else by O_NONBLOCK), so a
    // signal always gets a look in while the caller is slow to take the bytes.
    ssize_t n = out_socket_ ? send(out_fd_, from, size, MSG_NOSIGNAL | MSG_DONTWAIT)
                            : write(out_fd_, from, size);
    int error = n < 0 ? errno : 0;
    // A hang-up is seen after every write, whole, partial or interrupted.
    if (!NoHangup()) break;
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n < 0 && (error == EAGAIN || error == EWOULDBLOCK)) {
      if (!WaitForRoom()) break;
    } else if (!(n < 0 && error == EINTR)) {
      LoseCarrier();
    }
  }
}

bool PosixLine::NoHangup() {
  if (HangupSignalled()) LoseCarrier();
  return carrier_;
}

bool PosixLine::WaitForRoom() {
  for (;;) {
    if (!KeepWaiting()) return false;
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

bool PosixLine::CarrierSeen() { return InUse() && carrier_ && !HangupSignalled(); }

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
    WaitForSendQueue(-1);  // a serial line's own speed bounds it
  } else if (out_socket_) {
    WaitForSendQueue(kSocketDrainMs);
  }
}

// Waits until the terminal or the socket has sent (and, for a stream to
// another host, had acknowledged) everything, or the caller is gone, or the
// wait check ends the wait.
void PosixLine::WaitForSendQueue(int64_t bound_ms) {
#if defined(TIOCOUTQ)
  int64_t until = NowMs() + bound_ms;
  for (;;) {
    int queued = 0;
    if (ioctl(out_fd_, TIOCOUTQ, &queued) != 0 || queued <= 0) return;
    if (out_socket_) {
      int error = 0;
      socklen_t size = sizeof error;
      if (getsockopt(out_fd_, SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0) {
        LoseCarrier();
        return;
      }
    }
    if (!KeepWaiting() || (bound_ms >= 0 && NowMs() >= until)) return;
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
