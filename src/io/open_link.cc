#include "io/open_link.h"

#include "io/serial_link.h"
#include "io/status_line.h"

namespace zorpy {

namespace {
constexpr int32_t kMostTimeLeft = 59999;  // 999 minutes 59 seconds
}

void OpenLink(Layer& io, uint8_t status_row) {
  io.settings.StatusRow = status_row;
  if (io.info.ComPort < 1) io.info.ComPort = 1;
  io.state.Running = true;
  io.state.LayerReady = true;
  io.env.console->SetRemote(io.Remote());
  if (io.Remote()) WakeDriver(io);
  if (io.info.TimeLeft > kMostTimeLeft) io.info.TimeLeft = kMostTimeLeft;
  io.state.LastClock = ElapsedClock(io);
  io.state.IdleSeconds = 0;
  DrawStatusLine(io);
}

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
