#include "host/signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>

namespace zorpy {

namespace {

volatile std::sig_atomic_t hangup = 0;
int wake_pipe[2] = {-1, -1};

void OnHangup(int) {
  int saved = errno;
  hangup = 1;
  if (wake_pipe[1] >= 0) {
    [[maybe_unused]] ssize_t n = write(wake_pipe[1], "h", 1);
  }
  errno = saved;
}

// What a fatal signal gives back, in storage the handler may read at any
// moment: an entry counts once `fd` is set, and is filled before that.
struct Restore {
  std::atomic<int> fd{-1};
  bool has_modes = false;
  termios modes{};
  int flags = -1;
};
Restore restores[4];

Restore* EntryFor(int fd, bool make) {
  for (Restore& entry : restores) {
    if (entry.fd.load() == fd) return &entry;
  }
  if (!make) return nullptr;
  for (Restore& entry : restores) {
    if (entry.fd.load() == -1) {
      entry.has_modes = false;
      entry.flags = -1;
      return &entry;
    }
  }
  return nullptr;
}

// The signals whose default ends the process, but those the door handles
// itself or ignores.
constexpr int kFatalSignals[] = {
    SIGINT,  SIGQUIT, SIGILL,  SIGTRAP, SIGABRT,   SIGBUS,  SIGFPE, SIGUSR1, SIGSEGV,
    SIGUSR2, SIGALRM, SIGXCPU, SIGVTALRM, SIGPROF, SIGPOLL, SIGSYS,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
};

// A fault of the instruction itself, which happens again once the handler
// returns, rather than a signal someone sent.
bool Fault(int signal, const siginfo_t* info) {
  bool synchronous = signal == SIGSEGV || signal == SIGBUS || signal == SIGFPE ||
                     signal == SIGILL || signal == SIGTRAP || signal == SIGSYS;
  return synchronous && info != nullptr && info->si_code > 0 && info->si_code != SI_KERNEL;
}
struct sigaction before[NSIG];

void OnFatal(int signal, siginfo_t* info, void* context) {
  int saved = errno;
  for (Restore& entry : restores) {
    int fd = entry.fd.load();
    if (fd < 0) continue;
    if (entry.has_modes) tcsetattr(fd, TCSANOW, &entry.modes);
    if (entry.flags != -1) fcntl(fd, F_SETFL, entry.flags);
  }
  errno = saved;
  // Then the signal goes where it would have gone: to the handler there was
  // before (a sanitizer's, say), or to its default, which ends the process
  // once this handler returns (a fault, by happening again).
  const struct sigaction& previous = before[signal];
  if (previous.sa_flags & SA_SIGINFO) {
    if (previous.sa_sigaction) previous.sa_sigaction(signal, info, context);
    return;
  }
  if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN) {
    previous.sa_handler(signal);
    return;
  }
  struct sigaction fallback = {};
  fallback.sa_handler = SIG_DFL;
  sigaction(signal, &fallback, nullptr);
  if (!Fault(signal, info)) raise(signal);
}

}  // namespace

void InstallSignalHandlers() {
  if (wake_pipe[0] < 0 && pipe2(wake_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
    wake_pipe[0] = wake_pipe[1] = -1;
  struct sigaction ignore = {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, nullptr);
  sigaction(SIGXFSZ, &ignore, nullptr);
  struct sigaction note = {};
  note.sa_handler = OnHangup;
  sigemptyset(&note.sa_mask);
  sigaction(SIGHUP, &note, nullptr);
  sigaction(SIGTERM, &note, nullptr);
  struct sigaction fatal = {};
  fatal.sa_sigaction = OnFatal;
  fatal.sa_flags = SA_SIGINFO;
  sigemptyset(&fatal.sa_mask);
  for (int signal : kFatalSignals) {
    // One ignored by whoever started the door stays ignored.
    if (sigaction(signal, nullptr, &before[signal]) != 0) continue;
    if (before[signal].sa_handler == SIG_IGN && !(before[signal].sa_flags & SA_SIGINFO)) continue;
    if (before[signal].sa_sigaction == OnFatal) continue;
    sigaction(signal, &fatal, nullptr);
  }
}

bool HangupSignalled() { return hangup != 0; }

int SignalWakeFd() { return wake_pipe[0]; }

void DrainSignalWakeFd() {
  char buffer[64];
  while (wake_pipe[0] >= 0 && read(wake_pipe[0], buffer, sizeof buffer) > 0) {
  }
}

void RestoreModesOnFatalSignal(int fd, const termios& modes) {
  Restore* entry = EntryFor(fd, true);
  if (!entry) return;
  entry->modes = modes;
  entry->has_modes = true;
  entry->fd.store(fd);
}

void RestoreFlagsOnFatalSignal(int fd, int flags) {
  Restore* entry = EntryFor(fd, true);
  if (!entry) return;
  entry->flags = flags;
  entry->fd.store(fd);
}

void ForgetRestoreOnFatalSignal(int fd) {
  if (Restore* entry = EntryFor(fd, false)) entry->fd.store(-1);
}

}  // namespace zorpy
