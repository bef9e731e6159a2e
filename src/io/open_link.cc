#include "io/open_link.h"

#include <string>

#include "io/guards.h"
#include "io/status_line.h"
#include "io/text.h"
#include "io/wait.h"

namespace zorpy {

namespace {

constexpr int32_t kMostTimeLeft = 59999;  // 999 minutes 59 seconds

// The remote step: driver messages on the status row, the local bell off,
// the line taken (LastError 2 when it does not answer), a 1 s pause.
void WakeDriver(Layer& io) {
  DrawStatusLine(io);
  uint8_t row = io.settings.StatusRow;
  uint8_t colour = io.settings.StatusBarColor;
  if (row > 0)
    PutScreenText(io.screen, 1, row,
                  PadRight(" Initializing Fossil Communications Driver... ", 80),
                  colour);
  io.settings.LocalBell = false;
  if (std::string identity; io.line.Take(&identity)) {
    // A caller who takes no more bytes holds the door only until the time
    // limit: a wait for room then gives up, and the guards end the visit.
    io.line.SetWaitCheck([&io] {
      CountTime(io);
      return io.info.TimeLeft > 0;
    });
    io.state.DriverName = Fit(identity, kDriverNameWidth);
    if (row > 0)
      PutScreenText(io.screen, 1, row, PadRight(" Driver: " + io.state.DriverName, 80),
                    colour);
  } else {
    io.state.LastError = kNoDriver;
  }
  Pause(io, 1000);
}

}  // namespace

void OpenLink(Layer& io, uint8_t status_row) {
  io.settings.StatusRow = status_row;
  if (io.info.ComPort < 1) io.info.ComPort = 1;
  io.state.Running = true;
  io.state.LayerReady = true;
  io.env.console->SetRemote(io.line.OnLine());
  if (io.line.OnLine()) WakeDriver(io);
  if (io.info.TimeLeft > kMostTimeLeft) io.info.TimeLeft = kMostTimeLeft;
  io.state.LastClock = ElapsedClock(*io.env.clock);
  io.state.IdleSeconds = 0;
  DrawStatusLine(io);
}

}  // namespace zorpy
