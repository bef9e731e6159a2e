#include "io/ansi_detect.h"

#include "io/console_output.h"
#include "io/key_input.h"
#include "io/open_link.h"

namespace zorpy {

namespace {
constexpr int kPollWaitMs = 1;
}

bool DetectAnsi(Layer& io) {
  if (!ReadyCheck(io)) return false;
  bool slicing = io.settings.TimeSlicing;
  io.settings.TimeSlicing = false;
  OutRemote(io, "\x1b[6n\b\b\b\b", 0);
  bool esc = false, bracket = false, r = false;
  for (int poll = 0; poll <= io.settings.AnsiPollLimit && !(esc && bracket && r);
       ++poll) {
    if (!KeyWaiting(io)) {
      PrepareToWait(io);
      io.env.clock->WaitForInput(kPollWaitMs);
    }
    uint8_t key = PollKey(io);
    esc = esc || key == 27;
    bracket = bracket || key == '[';
    r = r || key == 'R';
  }
  io.settings.TimeSlicing = slicing;
  return esc && bracket && r;
}

}  // namespace zorpy
