/*
 * Runs the real binary as a child process, with a pseudo-terminal, a loopback TCP connection or a
 * Unix socket pair as its line, and plays the other end of it. The constructor prepares what the
 * child needs, forks and execs. From then on the waiting methods go through ReadSome, which
 * gathers the line, the sysop's terminal and the error pipe into three strings, so that the door
 * is not held up on one while a test waits on another. Ended reaps the child and stores its
 * status; shut_ marks the end of the line. The destructor kills a door that still runs.
 */
#include "testing/test_door_process.h"

#include <fcntl.h>
#include <linux/close_range.h>
#include <grp.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>
#include <vector>

#include "testing/test_terminal.h"

extern char** environ;

namespace zorpy {

namespace {

int64_t NowMs() {
  struct timespec now = {};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return int64_t{now.tv_sec} * 1000 + now.tv_nsec / 1000000;
}

void SetNonBlocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

// A connected pair of TCP sockets over loopback: the caller's end in
// ends[0], the accepted end in ends[1].
bool TcpPair(int ends[2]) {
  int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener < 0) return false;
  struct sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  auto* any = reinterpret_cast<struct sockaddr*>(&address);
  // No port is given, so the kernel picks a free one and getsockname reads it back into the
  // address to connect to. The listener's queue completes the connection, so one thread can
  // connect first and accept after.
  bool ok = bind(listener, any, size) == 0 && listen(listener, 1) == 0 &&
            getsockname(listener, any, &size) == 0;
  ends[0] = ok ? socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0) : -1;
  ok = ends[0] >= 0 && connect(ends[0], any, size) == 0;
  ends[1] = ok ? accept4(listener, nullptr, nullptr, SOCK_CLOEXEC) : -1;
  close(listener);
  return ends[1] >= 0;
}

enum class Got { kBytes, kNothing, kEnd };

// Reads what `fd` holds now, without waiting, into `into`. An error counts
// as the end (a pseudo-terminal's master reads EIO once its slave has gone).
Got ReadInto(int fd, std::string* into, bool socket) {
  char buffer[65536];
  ssize_t n = socket ? recv(fd, buffer, sizeof buffer, MSG_DONTWAIT)
                     : read(fd, buffer, sizeof buffer);
  if (n > 0) {
    into->append(buffer, static_cast<size_t>(n));
    return Got::kBytes;
  }
  if (n < 0 && (errno == EAGAIN || errno == EINTR)) return Got::kNothing;
  return Got::kEnd;
}

// Reads `fd`, which does not block, until it holds nothing more; true at its
// end.
bool Drain(int fd, std::string* into) {
  for (Got got; (got = ReadInto(fd, into, false)) != Got::kNothing;) {
    if (got == Got::kEnd) return true;
  }
  return false;
}

}  // namespace

DoorProcess::DoorProcess(const std::string& binary, const std::string& directory,
                         const std::vector<std::string>& arguments, const DoorOptions& options) {
  bool pty = options.line == DoorOptions::Line::kPty;
  if (pty) {
    line_ = std::make_unique<TestTerminal>(25, 80);
    caller_fd_ = line_->master();
    door_fd_ = line_->slave();
    // Cooked, as a board hands it over.
    termios settings = line_->Settings();
    settings.c_iflag = (settings.c_iflag | ICRNL) & ~static_cast<tcflag_t>(INLCR | IGNCR);
    settings.c_oflag |= OPOST | ONLCR;
    settings.c_lflag |= ECHO | ECHOE | ICANON | ISIG | IEXTEN;
    if (options.board_settings) options.board_settings(&settings);
    tcsetattr(door_fd_, TCSANOW, &settings);
    starting_settings_ = line_->Settings();
    SetNonBlocking(caller_fd_);
  } else if (options.line == DoorOptions::Line::kTcp) {
    int ends[2];
    if (!TcpPair(ends)) throw std::runtime_error("a TCP connection over loopback failed");
    caller_fd_ = ends[0];
    door_fd_ = ends[1];
  } else {
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
      throw std::runtime_error("socketpair failed");
    caller_fd_ = ends[0];
    door_fd_ = ends[1];
  }
  if (options.sysop_terminal) {
    sysop_ = std::make_unique<TestTerminal>(25, 80);
    sysop_fd_ = sysop_->master();
    SetNonBlocking(sysop_fd_);
  }
  int errors_writer = -1;
  if (options.keep_errors) {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    errors_fd_ = ends[0];
    errors_writer = ends[1];
    SetNonBlocking(errors_fd_);
  }

  // Everything the child needs is made before the fork.
  auto name_of = [](std::string_view entry) { return entry.substr(0, entry.find('=')); };
  // These three settings of the test's own environment are left out, so that they cannot alter the
  // door under test; a test that wants one gives it in its options, which are applied last and
  // win.
  std::vector<std::string> environment;
  for (char** entry = environ; *entry; ++entry) {
    std::string_view name = name_of(*entry);
    if (name != "ZORPY_CONSOLE" && name != "ZORPY_CHARSET" && name != "ZORPY_HISTORY")
      environment.emplace_back(*entry);
  }
  auto set = [&](const std::string& setting) {
    std::erase_if(environment,
                  [&](const std::string& entry) { return name_of(entry) == name_of(setting); });
    environment.push_back(setting);
  };
  if (pty || sysop_) set("TERM=xterm-256color");
  if (sysop_) set("ZORPY_CONSOLE=" + sysop_->path());
  for (const std::string& setting : options.environment) set(setting);
  // The pointers go into the strings' own storage, so environment and words must not change from
  // here to execve.
  std::vector<char*> envp;
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::vector<std::string> words = {binary};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  bool errors_on_line = options.errors_on_line || pty;
  struct rlimit limit = {};
  limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(options.file_size_limit);

  std::vector<int> kept = options.leaked_descriptors;
  if (options.line_descriptor >= 0) kept.push_back(options.line_descriptor);
  std::sort(kept.begin(), kept.end());

  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  // From here the child ends in execve or in _exit with 127, so that it cannot run on as a second
  // copy of the test. Exit 127 is what a failed set-up or exec looks like from outside.
  if (pid_ == 0) {
    // On a pseudo-terminal the door leads a session of its own, whose
    // controlling terminal is the line.
    if (pty && (setsid() < 0 || ioctl(door_fd_, TIOCSCTTY, 0) != 0)) _exit(127);
    int errors = errors_writer >= 0 ? errors_writer
                 : errors_on_line   ? door_fd_
                                    : open("/dev/null", O_WRONLY);
    if (chdir(directory.c_str()) != 0 || dup2(door_fd_, 0) < 0 || dup2(door_fd_, 1) < 0 ||
        errors < 0 || dup2(errors, 2) < 0)
      _exit(127);
    // A copy of the line at `fd` that stays open in the door (dup2 onto the
    // line's own number would leave it to close on exec).
    auto line_at = [&](int fd) {
      return fd == door_fd_ ? fcntl(fd, F_SETFD, 0) : dup2(door_fd_, fd);
    };
    for (int fd : options.leaked_descriptors) {
      if (line_at(fd) < 0) _exit(127);
    }
    if (options.line_descriptor >= 0) {
      int nothing = open("/dev/null", O_RDWR | O_CLOEXEC);
      if (line_at(options.line_descriptor) < 0 || nothing < 0 || dup2(nothing, 0) < 0 ||
          dup2(nothing, 1) < 0)
        _exit(127);
    }
    // The door inherits nothing else of this process's, whatever the test
    // runner left open: every other descriptor above 2 closes on exec.
    unsigned next = 3;
    // Marks the gaps between the kept numbers, which is why they were sorted: for 5 and 9 these
    // are 3 to 4, 6 to 8 and, after the loop, 10 and up. A number listed twice does no harm, since
    // next has already passed it. Marking instead of closing keeps the descriptors usable until
    // the exec.
    for (int fd : kept) {
      if (fd < 3) continue;
      if (static_cast<unsigned>(fd) > next)
        syscall(SYS_close_range, next, static_cast<unsigned>(fd) - 1, CLOSE_RANGE_CLOEXEC);
      next = static_cast<unsigned>(fd) + 1;
    }
    syscall(SYS_close_range, next, ~0U, CLOSE_RANGE_CLOEXEC);
    if (options.file_size_limit >= 0 && setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(127);
    for (const auto& [resource, value] : options.limits) {
      // Soft and hard limit alike, so a door without privileges cannot raise it again.
      struct rlimit further = {static_cast<rlim_t>(value), static_cast<rlim_t>(value)};
      if (setrlimit(resource, &further) != 0) _exit(127);
    }
    // The groups go first: once setuid has given up root, the process may no longer change them.
    if (options.group && (setgroups(0, nullptr) != 0 || setgid(*options.group) != 0))
      _exit(127);
    if (options.user && setuid(*options.user) != 0) _exit(127);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  // The reader sees the pipe's end when the last writer closes, so this process must not keep a
  // copy.
  if (errors_writer >= 0) close(errors_writer);
}

DoorProcess::~DoorProcess() {
  // A stored status means that the child has been reaped and its number may belong to another
  // process, so it is not signalled. Otherwise waitpid follows the kill so that no zombie stays.
  if (!status_ && pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  // A pseudo-terminal's ends go with it.
  if (!line_) {
    for (int fd : {caller_fd_, door_fd_})
      if (fd >= 0) close(fd);
  }
  if (errors_fd_ >= 0) close(errors_fd_);
}

// Waits up to ms for bytes from any of the three sources. The result says whether the line is
// still up, not whether something came. The line gets at most one read of up to 64 KiB a call; the
// other two are drained.
bool DoorProcess::ReadSome(int ms) {
  bool line = !shut_ && caller_fd_ >= 0;
  struct pollfd watched[3];
  nfds_t count = 0;
  if (line) watched[count++] = {caller_fd_, POLLIN, 0};
  if (sysop_fd_ >= 0) watched[count++] = {sysop_fd_, POLLIN, 0};
  if (errors_fd_ >= 0) watched[count++] = {errors_fd_, POLLIN, 0};
  if (count == 0) {
    if (ms > 0) poll(nullptr, 0, ms);
    return false;
  }
  if (poll(watched, count, ms) > 0 && line && watched[0].revents != 0) {
    // End of file, or EIO on a pseudo-terminal hung up.
    if (ReadInto(caller_fd_, &received_, !line_) == Got::kEnd) shut_ = true;
  }
  if (sysop_fd_ >= 0 && Drain(sysop_fd_, &sysop_received_)) sysop_fd_ = -1;
  if (errors_fd_ >= 0 && Drain(errors_fd_, &errors_)) {
    close(errors_fd_);
    errors_fd_ = -1;
  }
  return !shut_ && caller_fd_ >= 0;
}

void DoorProcess::ReadWhatIsLeft() {
  size_t read = 0;
  do {
    read = received_.size() + sysop_received_.size() + errors_.size();
    ReadSome(0);
  } while (received_.size() + sysop_received_.size() + errors_.size() != read);
}

bool DoorProcess::ReadUntil(std::string_view text, int timeout_ms, size_t from) {
  int64_t until = NowMs() + timeout_ms;
  // Only what arrived since the last look is searched (with room for a text
  // that straddles the two), so that a long screen costs no more than its bytes.
  auto found = [&] {
    bool seen = received_.find(text, from) != std::string::npos;
    // With 1000 bytes received and a text of 8, the next search starts at 992, which still finds a
    // text whose first 7 bytes are in. from is a copy, so the caller's mark stays.
    if (received_.size() > from + text.size()) from = received_.size() - text.size();
    return seen;
  };
  // A timeout of 0 still reads what is there once.
  for (bool first = true;; first = false) {
    if (found()) return true;
    int64_t left = until - NowMs();
    if ((left <= 0 && !first) ||
        !ReadSome(static_cast<int>(std::clamp<int64_t>(left, 0, 100))))
      return found();
  }
}

// Waits before each key, not after, so no key is sent if the text is there already. With every_ms
// 500 and timeout_ms 1200, keys go out at about 500 and 1000, and the last wait is 200.
bool DoorProcess::PressUntil(std::string_view key, std::string_view text, int every_ms,
                             int timeout_ms, size_t from) {
  int64_t until = NowMs() + timeout_ms;
  for (;;) {
    int64_t step = std::clamp<int64_t>(until - NowMs(), 0, every_ms);
    if (ReadUntil(text, static_cast<int>(step), from)) return true;
    if (NowMs() >= until || shut_) return false;
    Send(key);
  }
}

bool DoorProcess::ReadUntilDone(const std::function<bool()>& done, int timeout_ms) {
  int64_t until = NowMs() + timeout_ms;
  for (;;) {
    if (done()) return true;
    int64_t left = until - NowMs();
    if (left <= 0) return false;
    // An ended door adds nothing more, but bytes it wrote before may still be in the buffers, so
    // they are read before done has the last word. The short waits below let an exit be noticed
    // soon.
    if (Ended()) {
      ReadWhatIsLeft();
      return done();
    }
    ReadSome(static_cast<int>(std::min<int64_t>(left, 20)));
  }
}

void DoorProcess::ReadFor(int ms) {
  int64_t until = NowMs() + ms;
  for (int64_t left; (left = until - NowMs()) > 0;) ReadSome(static_cast<int>(left));
}

void DoorProcess::Send(std::string_view bytes) {
  if (caller_fd_ < 0) return;
  if (line_) {
    SendAll(bytes, 5000);
    return;
  }
  [[maybe_unused]] ssize_t n = send(caller_fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
}

// Reads while it writes: a door stuck sending to a full line would not get round to reading, and
// both would wait. True means that the system took the bytes, not that the door has read them.
bool DoorProcess::SendAll(std::string_view bytes, int timeout_ms) {
  int64_t until = NowMs() + timeout_ms;
  while (!bytes.empty()) {
    if (caller_fd_ < 0 || shut_) return false;
    int64_t left = until - NowMs();
    if (left <= 0) return false;
    struct pollfd both = {caller_fd_, POLLIN | POLLOUT, 0};
    if (poll(&both, 1, static_cast<int>(std::min<int64_t>(left, 100))) <= 0) continue;
    if (both.revents & (POLLIN | POLLHUP | POLLERR)) ReadSome(0);
    if (!(both.revents & POLLOUT)) continue;
    ssize_t n = line_ ? write(caller_fd_, bytes.data(), bytes.size())
                      : send(caller_fd_, bytes.data(), bytes.size(),
                             MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      bytes.remove_prefix(static_cast<size_t>(n));
    } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
      return false;
    }
  }
  return true;
}

void DoorProcess::SysopTypes(std::string_view keys) {
  int64_t until = NowMs() + 5000;
  while (!keys.empty() && sysop_fd_ >= 0 && NowMs() < until) {
    ssize_t n = write(sysop_fd_, keys.data(), keys.size());
    if (n > 0) {
      keys.remove_prefix(static_cast<size_t>(n));
    } else {
      ReadSome(10);  // the door may be drawing while it is typed at
    }
  }
}

void DoorProcess::HangUp() {
  if (line_) {
    // line_ owns the master, so it does the closing. The -1 set below makes later sends do nothing
    // and keeps the destructor from closing the descriptor again.
    line_->CloseMaster();
  } else if (caller_fd_ >= 0) {
    close(caller_fd_);
  }
  caller_fd_ = -1;
}

void DoorProcess::Signal(int signal) {
  if (!status_) kill(pid_, signal);
}

std::optional<int> DoorProcess::WaitForExit(int timeout_ms) {
  return PressUntilExit("", timeout_ms, timeout_ms);
}

// The line is read all along, so that a full one cannot keep the door from ending. nullopt stands
// for a timeout as well as for death by a signal; Ending tells them apart.
std::optional<int> DoorProcess::PressUntilExit(std::string_view key, int every_ms,
                                               int timeout_ms) {
  int64_t until = NowMs() + timeout_ms;
  int64_t next_key = NowMs() + every_ms;
  while (!Ended()) {
    int64_t now = NowMs();
    if (now >= until) return std::nullopt;
    if (!key.empty() && now >= next_key) {
      Send(key);
      next_key = now + every_ms;
    }
    ReadSome(20);
  }
  ReadWhatIsLeft();
  if (!WIFEXITED(*status_)) return std::nullopt;
  return WEXITSTATUS(*status_);
}

bool DoorProcess::Ended() {
  int status = 0;
  // waitpid hands out a child's status once, so it is kept; later calls answer from status_ and
  // leave the pid alone.
  if (!status_ && waitpid(pid_, &status, WNOHANG) == pid_) status_ = status;
  return status_.has_value();
}

// Goes by the status that Ended stored and does not look itself, so a door that has not been
// reaped yet reads as running.
std::string DoorProcess::Ending() const {
  if (!status_) return "running";
  if (WIFEXITED(*status_)) return "exit " + std::to_string(WEXITSTATUS(*status_));
  if (WIFSIGNALED(*status_)) return "signal " + std::to_string(WTERMSIG(*status_));
  return "stopped";
}

bool DoorProcess::LineUp() {
  while (!shut_ && caller_fd_ >= 0) {
    struct pollfd readable = {caller_fd_, POLLIN, 0};
    // Readable can mean bytes or the end of the line, and a read tells which. Bytes go into
    // received_ as usual, and the loop goes round until nothing is waiting or the end is reached.
    if (poll(&readable, 1, 0) <= 0) return true;
    if (!ReadSome(0)) break;
  }
  return false;
}

std::optional<termios> DoorProcess::LineSettings() const {
  if (!line_) return std::nullopt;
  return line_->Settings();
}

double DoorProcess::CpuSeconds() const {
  clockid_t clock = 0;
  struct timespec used = {};
  // Counts the child's own time, and gives -1 when its clock cannot be had, as after it has been
  // reaped.
  if (clock_getcpuclockid(pid_, &clock) != 0 || clock_gettime(clock, &used) != 0) return -1;
  return static_cast<double>(used.tv_sec) + static_cast<double>(used.tv_nsec) / 1e9;
}

}  // namespace zorpy
