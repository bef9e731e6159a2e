#include "host/test_door_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <vector>

extern char** environ;

namespace zorpy {

namespace {

int64_t NowMs() {
  struct timespec now = {};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return int64_t{now.tv_sec} * 1000 + now.tv_nsec / 1000000;
}

}  // namespace

DoorProcess::DoorProcess(const std::string& binary, const std::string& directory,
                         const std::vector<std::string>& arguments) {
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
    throw std::runtime_error("socketpair failed");
  caller_fd_ = ends[0];
  door_fd_ = ends[1];

  // Everything the child needs is made before the fork.
  std::vector<std::string> environment;
  for (char** entry = environ; *entry; ++entry) {
    if (std::strncmp(*entry, "ZORPY_CONSOLE=", 14) != 0) environment.emplace_back(*entry);
  }
  std::vector<char*> envp;
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::vector<std::string> words = {binary};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    int null = open("/dev/null", O_WRONLY);
    if (chdir(directory.c_str()) != 0 || dup2(door_fd_, 0) < 0 || dup2(door_fd_, 1) < 0 ||
        null < 0 || dup2(null, 2) < 0)
      _exit(127);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
}

DoorProcess::~DoorProcess() {
  if (!status_ && pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (caller_fd_ >= 0) close(caller_fd_);
  if (door_fd_ >= 0) close(door_fd_);
}

bool DoorProcess::ReadSome(int ms) {
  if (shut_ || caller_fd_ < 0) {
    if (ms > 0) poll(nullptr, 0, ms);
    return false;
  }
  struct pollfd readable = {caller_fd_, POLLIN, 0};
  if (poll(&readable, 1, ms) <= 0) return true;
  char buffer[65536];
  ssize_t n = recv(caller_fd_, buffer, sizeof buffer, MSG_DONTWAIT);
  if (n > 0) {
    received_.append(buffer, static_cast<size_t>(n));
  } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
    shut_ = true;
  }
  return !shut_;
}

bool DoorProcess::ReadUntil(std::string_view text, int timeout_ms, size_t from) {
  int64_t until = NowMs() + timeout_ms;
  // Only what arrived since the last look is searched (with room for a text
  // that straddles the two), so that a long screen costs no more than its bytes.
  auto found = [&] {
    bool seen = received_.find(text, from) != std::string::npos;
    if (received_.size() > from + text.size()) from = received_.size() - text.size();
    return seen;
  };
  for (;;) {
    if (found()) return true;
    int64_t left = until - NowMs();
    if (left <= 0 || !ReadSome(static_cast<int>(std::min<int64_t>(left, 100)))) return found();
  }
}

void DoorProcess::ReadFor(int ms) {
  int64_t until = NowMs() + ms;
  for (int64_t left; (left = until - NowMs()) > 0;) ReadSome(static_cast<int>(left));
}

void DoorProcess::Send(std::string_view bytes) {
  if (caller_fd_ < 0) return;
  [[maybe_unused]] ssize_t n = send(caller_fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
}

void DoorProcess::HangUp() {
  if (caller_fd_ >= 0) close(caller_fd_);
  caller_fd_ = -1;
}

void DoorProcess::Signal(int signal) {
  if (!status_) kill(pid_, signal);
}

std::optional<int> DoorProcess::WaitForExit(int timeout_ms) {
  return PressUntilExit("", timeout_ms, timeout_ms);
}

std::optional<int> DoorProcess::PressUntilExit(std::string_view key, int every_ms,
                                               int timeout_ms) {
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
      next_key = now + every_ms;
    }
    ReadSome(20);
  }
  ReadSome(0);
  if (!WIFEXITED(*status_)) return std::nullopt;
  return WEXITSTATUS(*status_);
}

bool DoorProcess::LineUp() {
  while (!shut_ && caller_fd_ >= 0) {
    struct pollfd readable = {caller_fd_, POLLIN, 0};
    if (poll(&readable, 1, 0) <= 0) return true;
    if (!ReadSome(0)) break;
  }
  return false;
}

double DoorProcess::CpuSeconds() const {
  clockid_t clock = 0;
  struct timespec used = {};
  if (clock_getcpuclockid(pid_, &clock) != 0 || clock_gettime(clock, &used) != 0) return -1;
  return static_cast<double>(used.tv_sec) + static_cast<double>(used.tv_nsec) / 1e9;
}

}  // namespace zorpy
