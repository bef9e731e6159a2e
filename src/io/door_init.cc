#include "io/door_init.h"

namespace zorpy {

namespace {
constexpr uint8_t kMono = 112;  // black on light grey
}

void DoorInit(Layer& io, RunConfig& config) {
  io.screen.attribute = 7;
  config = RunConfig{};
  io.state = DoorState{};
  io.guards = GuardCounts{};
  io.line_input = LineInputSetup{};
  io.keys.RemoteKeyFilter = nullptr;
  DoorSettings& s = config.settings;
  s.VideoMono = !io.env.console->HasColours();
  if (s.VideoMono) {
    for (uint8_t* colour :
         {&s.StatusBarColor, &s.StatusLabelColor, &s.NameColor, &s.SystemTagColor,
          &s.RateColor, &s.EmulationTagColor, &s.IdleColor, &s.IdleWarnColor,
          &s.TimeLeftColor, &s.TimeUpColor})
      *colour = kMono;
  }
}

}  // namespace zorpy
