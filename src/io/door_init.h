// Start-up of the layer: every record given its default. On a POSIX host
// there is no multitasker to detect: the environment is plain DOS and file
// sharing is off. Whether the display is monochrome is OpenLink's to find,
// once it is known whose the terminal is.
#ifndef ZORPY_IO_DOOR_INIT_H_
#define ZORPY_IO_DOOR_INIT_H_

#include "io/layer.h"

namespace zorpy {

// Gives every record its default, the run's configuration among them.
void DoorInit(Layer& io, RunConfig& config);

}  // namespace zorpy

#endif  // ZORPY_IO_DOOR_INIT_H_
