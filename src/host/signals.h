// The signals a door must survive: a write to a vanished caller (SIGPIPE) and
// a file-size limit (SIGXFSZ) become failed writes, and a hang-up or a
// termination request (SIGHUP, SIGTERM) is noted for the next guard pass,
// which treats it as a lost carrier. The wait for input wakes on them.
// Every other signal that ends the process (SIGINT, SIGQUIT, a crash, ...)
// first gives the terminals and descriptors their modes back, as the
// orderly way out does, and then ends it as it would have.
#ifndef ZORPY_HOST_SIGNALS_H_
#define ZORPY_HOST_SIGNALS_H_

#include <termios.h>

namespace zorpy {

void InstallSignalHandlers();

// True once SIGHUP or SIGTERM has arrived.
bool HangupSignalled();

// A descriptor that turns readable when such a signal arrives (-1 before
// InstallSignalHandlers), and the call that empties it again.
int SignalWakeFd();
void DrainSignalWakeFd();

// What a signal that ends the process gives back first: the terminal
// `fd`'s modes, or the descriptor's file status flags (O_NONBLOCK), as they
// were before the door changed them. A few descriptors at most; Forget
// once they have been given back in the orderly way.
void RestoreModesOnFatalSignal(int fd, const termios& modes);
void RestoreFlagsOnFatalSignal(int fd, int flags);
void ForgetRestoreOnFatalSignal(int fd);

}  // namespace zorpy

#endif  // ZORPY_HOST_SIGNALS_H_
