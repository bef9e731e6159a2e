#include "io/serial_link.h"

#include <string>

#include "io/caller_charset.h"
#include "io/guards.h"
#include "io/open_link.h"
#include "io/status_line.h"
#include "io/text.h"

namespace zorpy {

void WakeDriver(Layer& io) {
  DrawStatusLine(io);
  uint8_t row = io.settings.StatusRow;
  uint8_t colour = io.settings.StatusBarColor;
  if (row > 0)
    PutScreenText(io, 1, row,
                  PadRight(" Initializing Fossil Communications Driver... ", 80),
                  colour);
  io.settings.LocalBell = false;
  if (io.env.line->Initialise()) {
    // A caller who takes no more bytes holds the door only until the time
    // limit: a wait for room then gives up, and the guards end the visit.
    io.env.line->SetWaitCheck([&io] {
      CountTime(io);
      return io.info.TimeLeft > 0;
    });
    // The identity is a NUL-terminated text, kept to the field's width.
    std::string identity = io.env.line->Identity();
    io.state.DriverName = Fit(identity.substr(0, identity.find('\0')), kDriverNameWidth);
    if (row > 0)
      PutScreenText(io, 1, row, PadRight(" Driver: " + io.state.DriverName, 80),
                    colour);
  } else {
    io.state.LastError = kNoDriver;
  }
  Pause(io, 1000);
}

void SetDtr(Layer& io, bool raise) {
  // The line is not touched before OpenLink has taken it.
  if (io.Remote() && io.state.LayerReady) io.env.line->SetDtr(raise);
}

void FlushOutput(Layer& io) {
  if (ReadyCheck(io) && io.Remote()) DrainOutput(io);
}

void SendBytes(Layer& io, std::string_view bytes) {
  // Every byte for the caller passes here, so this is where they change set.
  if (io.settings.Charset == CallerCharset::kUtf8) bytes = Cp437ToUtf8(bytes, io.caller_utf8);
  io.env.line->Transmit(bytes);
}

uint8_t ReceiveByte(Layer& io) { return io.env.line->Receive(); }

LinkFlags LinkStatus(Layer& io) {
  return LinkFlags{io.env.line->DataWaiting(), io.env.line->CarrierPresent()};
}

void PurgeReceive(Layer& io) { io.env.line->Purge(); }

void DrainOutput(Layer& io) {
  PrepareToWait(io);
  io.env.line->Drain();
}

void ReleaseDriver(Layer& io) { io.env.line->Release(); }

}  // namespace zorpy
