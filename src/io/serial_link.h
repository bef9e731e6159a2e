// The wait for what was sent to the caller to leave the machine, with the
// screens brought up to date first. For a live line only (see CallerLine):
// in local mode, before OpenLink and after a lost carrier the line is left
// untouched.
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
