/*
 * Winds a visit down by unwinding to main with ProgramEnd, so the caller's line is settled first,
 * while it can still carry bytes: reset, drain, half a second, release.
 */
#include "io/door_exit.h"

#include <string>

#include "io/console_output.h"
#include "io/program_end.h"
#include "io/status_line.h"
#include "io/wait.h"

namespace zorpy {

namespace {

void SetLocalForeground(LocalConsole& screen, uint8_t foreground) {
  // The mask 0x70 keeps the background and drops the blink bit with the old foreground: 0x9E with
  // 7 gives 0x17.
  screen.attribute = static_cast<uint8_t>((screen.attribute & 0x70) | foreground);
}

}  // namespace

void ResetCallerColours(Layer& io) {
  if (io.info.Emulation == kAnsi && io.line.Live() && !io.line.DtrLowered())
    OutRemote(io, "\x1b[0m", 0);
}

void DoorExit(Layer& io, VisitEnd how) {
  if (io.line.Live()) {
    ResetCallerColours(io);
    DrainOutput(io);
    Pause(io, 500);
    io.line.Release();
  }
  if (io.settings.StatusRow > 0)
    PutScreenText(io.screen, 1, io.settings.StatusRow, std::string(80, ' '), 7);
  SetLocalForeground(io.screen, 7);
  PrepareToWait(io);
  throw ProgramEnd{io.settings.ExitCode, how};
}

void LostCarrier(Layer& io) {
  io.state.Running = false;
  SetLocalForeground(io.screen, 12);
  io.screen.Write("\r\n* Lost Carrier!\r\n");
  DoorExit(io, VisitEnd::kCarrierLost);
}

}  // namespace zorpy
