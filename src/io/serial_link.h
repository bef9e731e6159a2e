// The door's own calls on the caller's line, in the serial driver's terms:
// DTR and the wait for what was sent to leave. Each is for a live line only
// (see CallerLine): in local mode, before OpenLink and after a lost carrier
// they leave the line untouched.
#ifndef ZORPY_IO_SERIAL_LINK_H_
#define ZORPY_IO_SERIAL_LINK_H_

#include "io/layer.h"

namespace zorpy {

// Waits until everything queued for the caller has gone (after ReadyCheck).
void FlushOutput(Layer& io);
// Shows the screen, then waits until the caller's queue has gone.
void DrainOutput(Layer& io);

}  // namespace zorpy

#endif  // ZORPY_IO_SERIAL_LINK_H_
