// The one way a visit ends once the layer is up: output let out to the
// caller, the line released, the status line cleared, and the run unwound to
// main with ExitCode. LostCarrier is how the guards end a dropped line.
#ifndef ZORPY_IO_DOOR_EXIT_H_
#define ZORPY_IO_DOOR_EXIT_H_

#include "io/layer.h"

namespace zorpy {

[[noreturn]] void DoorExit(Layer& io);
[[noreturn]] void LostCarrier(Layer& io);

}  // namespace zorpy

#endif  // ZORPY_IO_DOOR_EXIT_H_
