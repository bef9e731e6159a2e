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
    // The answer, ESC "[" row ";" column "R", comes as one sequence, or as
    // its keys when it came slower than an escape sequence's window.
    DecodedKey got = PollDecoded(io);
    bool sequence = got.kind == DecodedKey::Kind::kSequence;
    esc = esc || sequence || got.byte == 27;
    bracket = bracket || (sequence ? got.introducer : got.byte) == '[';
    r = r || got.byte == 'R';
  }
  io.settings.TimeSlicing = slicing;
  return esc && bracket && r;
}

}  // namespace zorpy
