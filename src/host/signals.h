// The signals a door must survive: a write to a vanished caller (SIGPIPE) and
// a file-size limit (SIGXFSZ) become failed writes, and a hang-up or a
// termination request (SIGHUP, SIGTERM) is noted for the next guard pass,
// which treats it as a lost carrier. The wait for input wakes on them.
#ifndef ZORPY_HOST_SIGNALS_H_
#define ZORPY_HOST_SIGNALS_H_

namespace zorpy {

void InstallSignalHandlers();

// True once SIGHUP or SIGTERM has arrived.
bool HangupSignalled();

// A descriptor that turns readable when such a signal arrives (-1 before
// InstallSignalHandlers), and the call that empties it again.
int SignalWakeFd();
void DrainSignalWakeFd();

}  // namespace zorpy

#endif  // ZORPY_HOST_SIGNALS_H_
