#include "io/layer.h"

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

int32_t ElapsedClock(Clock& clock) {
  return static_cast<int32_t>(clock.MonotonicMs() / 1000);
}

}  // namespace zorpy
