#include "io/wait.h"

#include <algorithm>

#include "io/display/local_drawing.h"
#include "io/failure_report.h"
#include "io/program_end.h"
#include "io/ready_check.h"

namespace zorpy {

void PrepareToWait(Layer& io) {
  io.line.WriteOut();
  // What the caller has been sent, drawn for the sysop: the drawings put off
  // since the last wait, and what came after each. A file that cannot be
  // read again ends the run as a failed read where it was shown would have.
  io.screen.CatchUp([&io](PutOffDrawing& drawing) {
    if (int error = DrawPutOff(drawing, io.screen, io.line)) {
      FileFailure told = ReportFileFailure(io.screen, *io.env.console, io.env.system_log,
                                           drawing.name, FileOp::kRead, error);
      PrepareToWait(io);
      throw ProgramEnd{told.number, VisitEnd::kFileFailure, told.what};
    }
  });
  io.screen.Show(*io.env.console);
}

void Pause(Layer& io, int ms) {
  PrepareToWait(io);
  io.env.clock->Sleep(io.settings.ShortPauses ? std::min(ms, kShortPauseMs) : ms);
}

bool ParseShortPauses(std::string_view value) { return value == "short"; }

void AwaitInput(Layer& io, int timeout_ms) {
  PrepareToWait(io);
  io.env.input->WaitForInput(timeout_ms);
}

void TimeSlice(Layer& io) {
  PrepareToWait(io);
  int64_t now = io.env.clock->MonotonicMs();
  io.env.input->WaitForInput(static_cast<int>(1000 - now % 1000));
}

void FlushOutput(Layer& io) {
  if (ReadyCheck(io)) DrainOutput(io);
}

void DrainOutput(Layer& io) {
  if (!io.line.Live()) return;
  PrepareToWait(io);
  io.line.Drain();
}

}  // namespace zorpy
