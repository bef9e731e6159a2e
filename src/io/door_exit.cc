#include "io/door_exit.h"

#include <string>

#include "io/program_end.h"
#include "io/serial_link.h"
#include "io/status_line.h"

namespace zorpy {

namespace {

void SetLocalForeground(Layer& io, uint8_t foreground) {
  io.screen.attribute = static_cast<uint8_t>((io.screen.attribute & 0x70) | foreground);
}

}  // namespace

void DoorExit(Layer& io) {
  if (io.line.Live()) {
    DrainOutput(io);
    Pause(io, 500);
    io.line.Release();
  }
  if (io.settings.StatusRow > 0)
    PutScreenText(io.screen, 1, io.settings.StatusRow, std::string(80, ' '), 7);
  SetLocalForeground(io, 7);
  PrepareToWait(io);
  throw ProgramEnd{io.settings.ExitCode};
}

void LostCarrier(Layer& io) {
  io.state.Running = false;
  SetLocalForeground(io, 12);
  io.screen.Write("\r\n* Lost Carrier!\r\n");
  DoorExit(io);
}

}  // namespace zorpy
