// The one way a visit ends once the layer is up: the caller's colours
// reset, output let out to the caller, the line released, the status line
// cleared, and the run unwound to main with ExitCode. LostCarrier is how the
// guards end a dropped line.
#ifndef ZORPY_IO_DOOR_EXIT_H_
#define ZORPY_IO_DOOR_EXIT_H_

#include "io/layer.h"
#include "io/program_end.h"

namespace zorpy {

// Ends the run; `how` tells RunDoor how the visit ended.
[[noreturn]] void DoorExit(Layer& io, VisitEnd how = VisitEnd::kOrderly);
// In ANSI, sends the caller the reset of every attribute (ESC "[0m"), so
// that what follows the door on their terminal (the board, a shell) is not
// left in the door's last colour; nothing on a line that is not live or
// whose DTR was lowered, nor to a plain or AVATAR caller.
void ResetCallerColours(Layer& io);
[[noreturn]] void LostCarrier(Layer& io);

}  // namespace zorpy

#endif  // ZORPY_IO_DOOR_EXIT_H_
