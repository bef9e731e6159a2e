#include "io/key_input.h"

#include "io/door_init.h"
#include "io/guards.h"
#include "io/open_link.h"
#include "io/serial_link.h"

namespace zorpy {

namespace {

uint8_t Filtered(const std::function<uint8_t(uint8_t)>& filter, uint8_t key) {
  return filter ? filter(key) : key;
}

}  // namespace

uint8_t GetKey(Layer& io) {
  if (!ReadyCheck(io)) return 0;
  uint8_t key = 0;
  io.state.IdleWarned = false;
  for (;;) {
    CountTime(io);
    bool waiting = KeyWaiting(io);
    if (waiting) {
      if (io.settings.LocalKeys && io.env.console->KeyPending()) {
        key = Filtered(io.settings.LocalKeyFilter, io.env.console->ReadKey());
        io.state.IdleSeconds = 0;
      } else if (io.Remote() && io.settings.RemoteKeys &&
                 LinkStatus(io).data_waiting) {
        key = Filtered(io.settings.RemoteKeyFilter, ReceiveByte(io));
        io.state.IdleSeconds = 0;
      }
    }
    RunGuards(io);
    if (key != 0 || !io.settings.WaitForKey) return key;
    // The time slice blocks until input or the next whole second, so it ends
    // the pass: the guards then see the seconds counted right after it, not
    // a second late, and a single poll never blocks.
    if (!waiting && io.settings.TimeSlicing) TimeSlice(io);
  }
}

uint8_t PollKey(Layer& io) {
  bool wait = io.settings.WaitForKey;
  io.settings.WaitForKey = false;
  uint8_t key = GetKey(io);
  io.settings.WaitForKey = wait;
  io.state.IdleSeconds = 0;
  return key;
}

bool KeyWaiting(Layer& io) {
  if (io.env.console->KeyPending()) return true;
  return ReadyCheck(io) && io.Remote() && LinkStatus(io).data_waiting;
}

void PurgeInput(Layer& io) {
  if (!ReadyCheck(io)) return;
  while (io.env.console->KeyPending()) io.env.console->ReadKey();
  if (io.Remote()) PurgeReceive(io);
}

}  // namespace zorpy
