/*
 * Assigns fresh records in place, so existing references to them see the defaults.
 */
#include "io/door_init.h"

namespace zorpy {

void DoorInit(Layer& io, RunConfig& config) {
  io.screen.attribute = 7;
  config = RunConfig{};
  io.state = DoorState{};
  io.guards = GuardCounts{};
  io.line_input = LineInputSetup{};
  io.keys.RemoteKeyFilter = nullptr;
}

}  // namespace zorpy
