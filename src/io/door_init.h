// Start-up of the layer: every record given its default. On a POSIX host
// there is no multitasker to detect: the environment is plain DOS, file
// sharing is off, and the display is monochrome when the sysop's terminal
// reports no colours.
#ifndef ZORPY_IO_DOOR_INIT_H_
#define ZORPY_IO_DOOR_INIT_H_

#include "io/layer.h"

namespace zorpy {

// Gives every record its default, the run's configuration among them, and
// detects the display.
void DoorInit(Layer& io, RunConfig& config);

}  // namespace zorpy

#endif  // ZORPY_IO_DOOR_INIT_H_
