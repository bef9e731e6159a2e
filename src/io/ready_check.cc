/*
 * Turns an operation away while LayerReady is off, and otherwise brings the status line and
 * LastError up to date.
 */
#include "io/ready_check.h"

#include "io/status_line.h"

namespace zorpy {

bool ReadyCheck(Layer& io) {
  if (!io.state.LayerReady) {
    io.state.LastError = kNotOpen;
    return false;
  }
  if (io.settings.StatusRow != io.state.DrawnStatusRow) DrawStatusLine(io);
  io.state.LastError = kOk;
  return true;
}

}  // namespace zorpy
