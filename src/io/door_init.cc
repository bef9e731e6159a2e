#include "io/door_init.h"

namespace zorpy {

namespace {
constexpr uint8_t kMono = 112;  // black on light grey
}

void DoorInit(Layer& io) {
  io.screen.attribute = 7;
  io.info = CallerInfo{};
  io.state = DoorState{};
  io.settings = DoorSettings{};
  io.state.VideoMono = !io.env.console->HasColours();
  if (io.state.VideoMono) {
    DoorSettings& s = io.settings;
    for (uint8_t* colour :
         {&s.StatusBarColor, &s.StatusLabelColor, &s.NameColor, &s.SystemTagColor,
          &s.RateColor, &s.EmulationTagColor, &s.IdleColor, &s.IdleWarnColor,
          &s.TimeLeftColor, &s.TimeUpColor})
      *colour = kMono;
  }
}

}  // namespace zorpy
