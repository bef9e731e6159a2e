/*
 * Forks a child onto one end of a socket pair or pseudo-terminal and plays the caller on the
 * other. The constructor makes the line, the environment and the process; after that the waiting
 * methods loop on ReadSome, which gathers the output of the line and of the sysop's terminal and
 * sets shut_ at end of file. PressUntilExit reaps the child and keeps its status, and once that is
 * set neither Signal nor the destructor touches the pid. No thread reads in the background, so
 * output moves only while one of these calls runs.
 */
#include "host/test_door_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>
#include <vector>

#include "host/test_terminal.h"

extern char** environ;

namespace zorpy {

namespace {

// Monotonic, so that setting the system clock cannot stretch or cut a timeout. 2 s and 345678901
// ns give 2345.
int64_t NowMs() {
  struct timespec now = {};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return int64_t{now.tv_sec} * 1000 + now.tv_nsec / 1000000;
}

}  // namespace

DoorProcess::DoorProcess(const std::string& binary, const std::string& directory,
                         const std::vector<std::string>& arguments, const DoorOptions& options) {
  socket_ = options.line == DoorLine::kSocket;
  if (socket_) {
    int ends[2];
    // Close-on-exec keeps the caller's end out of the door, which would otherwise hold the line
    // open after a hang-up; the dup2 copies on 0, 1 and 2 do not inherit the flag.
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
      throw std::runtime_error("socketpair failed");
    caller_fd_ = ends[0];
    door_fd_ = ends[1];
  } else {
    // Cooked, as a board hands it over.
    line_terminal_ = std::make_unique<TestTerminal>(25, 80);
    caller_fd_ = line_terminal_->master();
    door_fd_ = line_terminal_->slave();
    termios settings = line_terminal_->Settings();
    // IGNCR would drop a carriage return before ICRNL could turn it into a newline, so it has to
    // be cleared.
    settings.c_iflag = (settings.c_iflag | ICRNL) & ~static_cast<tcflag_t>(INLCR | IGNCR);
    settings.c_oflag |= OPOST | ONLCR;
    settings.c_lflag |= ECHO | ECHOE | ICANON | ISIG | IEXTEN;
    tcsetattr(door_fd_, TCSANOW, &settings);
    starting_settings_ = line_terminal_->Settings();
  }

  // Everything the child needs is made before the fork.
  auto name_of = [](std::string_view entry) { return entry.substr(0, entry.find('=')); };
  std::vector<std::string> environment;
  for (char** entry = environ; *entry; ++entry) {
    if (name_of(*entry) != "ZORPY_CONSOLE") environment.emplace_back(*entry);
  }
  // A later setting replaces an earlier one of the same name: "TERM=vt100" in the options removes
  // the "TERM=ansi" set for the sysop's terminal.
  auto set = [&](const std::string& setting) {
    std::erase_if(environment,
                  [&](const std::string& entry) { return name_of(entry) == name_of(setting); });
    environment.push_back(setting);
  };
  if (options.sysop_terminal) {
    console_ = std::make_unique<TestTerminal>(25, 80);
    set("TERM=ansi");
    set("ZORPY_CONSOLE=" + console_->path());
  }
  for (const std::string& setting : options.environment) set(setting);
  // These pointers lead into the strings of `environment`, which must not change from here until
  // execve.
  std::vector<char*> envp;
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::vector<std::string> words = {binary};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  bool errors_on_line = options.errors_on_line || !socket_;

  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    // On a terminal the door leads a session of its own, whose controlling
    // terminal is the line.
    if (!socket_ && (setsid() < 0 || ioctl(door_fd_, TIOCSCTTY, 0) != 0)) _exit(127);
    int errors = errors_on_line ? door_fd_ : open("/dev/null", O_WRONLY);
    if (chdir(directory.c_str()) != 0 || dup2(door_fd_, 0) < 0 || dup2(door_fd_, 1) < 0 ||
        errors < 0 || dup2(errors, 2) < 0)
      _exit(127);
    // No PATH search, and a relative `binary` counts from `directory`, since chdir has already
    // run.
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
}

// A door already reaped is left alone, as its pid may belong to another process by now. SIGKILL
// cannot be caught, so the wait for the others ends.
DoorProcess::~DoorProcess() {
  if (!status_ && pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  // A terminal's ends go with it.
  if (socket_ && caller_fd_ >= 0) close(caller_fd_);
  if (socket_ && door_fd_ >= 0) close(door_fd_);
}

void DoorProcess::ReadConsole() {
  for (;;) {
    struct pollfd readable = {console_->master(), POLLIN, 0};
    if (poll(&readable, 1, 0) <= 0) return;
    char buffer[65536];
    ssize_t n = read(console_->master(), buffer, sizeof buffer);
    if (n <= 0) return;
    console_received_.append(buffer, static_cast<size_t>(n));
  }
}

// With nothing left to watch it still sleeps out `ms`, so that loops waiting for the exit do not
// spin.
bool DoorProcess::ReadSome(int ms) {
  struct pollfd watch[2] = {};
  nfds_t count = 0;
  bool line = !shut_ && caller_fd_ >= 0;
  if (line) watch[count++] = {caller_fd_, POLLIN, 0};
  if (console_) watch[count++] = {console_->master(), POLLIN, 0};
  if (count == 0) {
    if (ms > 0) poll(nullptr, 0, ms);
    return false;
  }
  if (poll(watch, count, ms) <= 0) return !shut_;
  if (console_) ReadConsole();
  // The line has slot 0 only when it is watched; otherwise that slot is the console's.
  if (!line || watch[0].revents == 0) return !shut_;
  char buffer[65536];
  ssize_t n = socket_ ? recv(caller_fd_, buffer, sizeof buffer, MSG_DONTWAIT)
                      : read(caller_fd_, buffer, sizeof buffer);
  if (n > 0) {
    received_.append(buffer, static_cast<size_t>(n));
  } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
    shut_ = true;  // end of file, or EIO on a terminal hung up
  }
  return !shut_;
}

bool DoorProcess::ReadUntil(std::string_view text, int timeout_ms, size_t from) {
  int64_t until = NowMs() + timeout_ms;
  // Only what arrived since the last look is searched (with room for a text
  // that straddles the two), so that a long screen costs no more than its bytes.
  auto found = [&] {
    bool seen = received_.find(text, from) != std::string::npos;
    // With 100 bytes searched for a 4-byte text, the next search starts at 96; a match completed
    // by new bytes starts at 97 or later.
    if (received_.size() > from + text.size()) from = received_.size() - text.size();
    return seen;
  };
  for (;;) {
    if (found()) return true;
    int64_t left = until - NowMs();
    if (left <= 0 || !ReadSome(static_cast<int>(std::min<int64_t>(left, 100)))) return found();
  }
}

bool DoorProcess::PressUntil(std::string_view key, std::string_view text, int every_ms,
                             int timeout_ms, size_t from) {
  int64_t until = NowMs() + timeout_ms;
  for (;;) {
    // The last step is cut to the time left: with 200 and 500 ms the steps are 200, 200 and 100,
    // and the key goes out twice.
    int64_t step = std::clamp<int64_t>(until - NowMs(), 0, every_ms);
    if (ReadUntil(text, static_cast<int>(step), from)) return true;
    if (NowMs() >= until || shut_) return false;
    Send(key);
  }
}

void DoorProcess::ReadFor(int ms) {
  int64_t until = NowMs() + ms;
  for (int64_t left; (left = until - NowMs()) > 0;) ReadSome(static_cast<int>(left));
}

void DoorProcess::Send(std::string_view bytes) {
  if (caller_fd_ < 0) return;
  if (socket_) {
    [[maybe_unused]] ssize_t n = send(caller_fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    return;
  }
  // A write may take only part of the bytes, so the rest goes round again; what finds no room
  // within a second is dropped.
  while (!bytes.empty()) {
    struct pollfd room = {caller_fd_, POLLOUT, 0};
    if (poll(&room, 1, 1000) <= 0) return;
    ssize_t n = write(caller_fd_, bytes.data(), bytes.size());
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

void DoorProcess::HangUp() {
  if (line_terminal_) {
    line_terminal_->CloseMaster();
  } else if (caller_fd_ >= 0) {
    close(caller_fd_);
  }
  // Makes later Sends do nothing and keeps the destructor from closing the descriptor twice.
  caller_fd_ = -1;
}

void DoorProcess::Signal(int signal) {
  if (!status_) kill(pid_, signal);
}

std::optional<int> DoorProcess::WaitForExit(int timeout_ms) {
  return PressUntilExit("", timeout_ms, timeout_ms);
}

// Reading goes on between the checks because a door blocked on a full line would never end. After
// a timeout the door runs on and the call can be repeated; once it has ended, the kept status
// answers at once.
std::optional<int> DoorProcess::PressUntilExit(std::string_view key, int every_ms, int timeout_ms) {
  int64_t until = NowMs() + timeout_ms;
  int64_t next_key = NowMs() + every_ms;
  while (!status_) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      status_ = status;
      break;
    }
    int64_t now = NowMs();
    if (now >= until) return std::nullopt;
    if (!key.empty() && now >= next_key) {
      Send(key);
      // Counted from this send, so a delay does not cause a burst of keys.
      next_key = now + every_ms;
    }
    ReadSome(20);
  }
  ReadSome(0);
  if (!WIFEXITED(*status_)) return std::nullopt;
  return WEXITSTATUS(*status_);
}

// End of file comes behind any bytes still queued, so these are read into received_ first; the
// line is up once nothing more is waiting.
bool DoorProcess::LineUp() {
  while (!shut_ && caller_fd_ >= 0) {
    struct pollfd readable = {caller_fd_, POLLIN, 0};
    if (poll(&readable, 1, 0) <= 0) return true;
    if (!ReadSome(0)) break;
  }
  return false;
}

// Gives -1 when the process's clock cannot be read, as after the door has been reaped.
double DoorProcess::CpuSeconds() const {
  clockid_t clock = 0;
  struct timespec used = {};
  if (clock_getcpuclockid(pid_, &clock) != 0 || clock_gettime(clock, &used) != 0) return -1;
  return static_cast<double>(used.tv_sec) + static_cast<double>(used.tv_nsec) / 1e9;
}

termios DoorProcess::LineSettings() const {
  return line_terminal_ ? line_terminal_->Settings() : termios{};
}

}  // namespace zorpy
