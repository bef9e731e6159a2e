#include "host/signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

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
}

bool HangupSignalled() { return hangup != 0; }

int SignalWakeFd() { return wake_pipe[0]; }

void DrainSignalWakeFd() {
  char buffer[64];
  while (wake_pipe[0] >= 0 && read(wake_pipe[0], buffer, sizeof buffer) > 0) {
  }
}

}  // namespace zorpy
