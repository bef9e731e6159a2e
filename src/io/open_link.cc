#include "io/open_link.h"

#include <string>

#include "io/guard_counts.h"
#include "io/status_line.h"
#include "io/text.h"
#include "io/wait.h"

namespace zorpy {

namespace {

constexpr int32_t kMostTimeLeft = 59999;  // 999 minutes 59 seconds

// The remote step: driver messages on the status row, the local bell off,
// the line taken (LastError 2 when it does not answer), a 1 s pause.
void WakeDriver(Layer& io, DoorSettings& settings) {
  DrawStatusLine(io);
  uint8_t row = settings.StatusRow;
  uint8_t colour = settings.StatusBarColor;
  if (row > 0)
    PutScreenText(io.screen, 1, row,
                  PadRight(" Initializing Fossil Communications Driver... ", 80),
                  colour);
  settings.LocalBell = false;
  if (std::string identity; io.line.Take(&identity)) {
    // A caller who takes no more bytes holds the door only until the time
    // limit: a wait for room then gives up, and the guards end the visit.
    io.line.SetWaitCheck([&guards = io.guards, &clock = *io.env.clock, &settings] {
      CountTime(guards, clock, settings.TimeCounting);
      return guards.TimeLeft > 0;
    });
    settings.DriverName = Fit(identity, kDriverNameWidth);
    if (row > 0)
      PutScreenText(io.screen, 1, row, PadRight(" Driver: " + settings.DriverName, 80),
                    colour);
  } else {
    io.state.LastError = kNoDriver;
  }
  Pause(io, 1000);
}

// A sysop's terminal without colours makes the display monochrome and every
// status colour 112 (black on light grey). Asked once the console knows
// whether the line is the caller's, so that a terminal that is the caller's
// (a pseudo-terminal a board hands over) is never looked at for it.
void SettleVideoMode(Layer& io, DoorSettings& s) {
  constexpr uint8_t kMono = 112;
  s.VideoMono = !io.env.console->HasColours();
  if (!s.VideoMono) return;
  for (uint8_t* colour :
       {&s.StatusBarColor, &s.StatusLabelColor, &s.NameColor, &s.SystemTagColor, &s.RateColor,
        &s.EmulationTagColor, &s.IdleColor, &s.IdleWarnColor, &s.TimeLeftColor, &s.TimeUpColor})
    *colour = kMono;
}

}  // namespace

void OpenLink(Layer& io, RunConfig& config, uint8_t status_row) {
  config.settings.StatusRow = status_row;
  if (config.info.ComPort < 1) config.info.ComPort = 1;
  io.guards.TimeLeft = config.info.TimeLeft;
  io.state.Running = true;
  io.state.LayerReady = true;
  io.env.console->SetRemote(io.line.OnLine());
  SettleVideoMode(io, config.settings);
  if (io.line.OnLine()) WakeDriver(io, config.settings);
  if (io.guards.TimeLeft > kMostTimeLeft) io.guards.TimeLeft = kMostTimeLeft;
  io.guards.LastClock = ElapsedClock(*io.env.clock);
  io.guards.IdleSeconds = 0;
  DrawStatusLine(io);
}

}  // namespace zorpy
