#include "io/wait.h"

#include "io/ready_check.h"

namespace zorpy {

void PrepareToWait(Layer& io) {
  io.line.WriteOut();
  io.screen.CatchUp();  // what the caller has been sent, drawn for the sysop
  for (; io.bells_sounded < io.screen.bells(); ++io.bells_sounded)
    io.env.console->Bell();
  if (io.painted_version == io.screen.version()) return;
  io.painted_version = io.screen.version();
  io.env.console->Paint(io.screen.cells(), io.screen.ScreenColumn(),
                        io.screen.ScreenRow());
}

void Pause(Layer& io, int ms) {
  PrepareToWait(io);
  io.env.clock->Sleep(ms);
}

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
