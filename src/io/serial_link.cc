/*
 * Drains a live line, calling PrepareToWait first because Drain can block the door.
 */
#include "io/serial_link.h"

#include "io/open_link.h"

namespace zorpy {

void FlushOutput(Layer& io) {
  if (ReadyCheck(io)) DrainOutput(io);
}

void DrainOutput(Layer& io) {
  if (!io.line.Live()) return;
  PrepareToWait(io);
  io.line.Drain();
}

}  // namespace zorpy
