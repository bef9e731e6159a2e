// Start-up of the layer and its way of giving up the processor. On a POSIX
// host there is no multitasker to detect: the environment is plain DOS, file
// sharing is off, and the display is monochrome when the sysop's terminal
// reports no colours.
#ifndef ZORPY_IO_DOOR_INIT_H_
#define ZORPY_IO_DOOR_INIT_H_

#include "io/layer.h"

namespace zorpy {

// Gives every record its default and detects the display.
void DoorInit(Layer& io);

// The key wait's idle step: shows the screen, writes out the caller's bytes,
// and blocks until the line or the keyboard has input or the next whole
// second of the guards' clock comes.
void TimeSlice(Layer& io);

}  // namespace zorpy

#endif  // ZORPY_IO_DOOR_INIT_H_
