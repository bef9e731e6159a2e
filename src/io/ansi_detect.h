// Whether the caller's terminal speaks ANSI: it is asked for its cursor
// position and listened to for the answer ESC "[" row ";" column "R".
#ifndef ZORPY_IO_ANSI_DETECT_H_
#define ZORPY_IO_ANSI_DETECT_H_

#include "io/layer.h"

namespace zorpy {

// Sends the request to the caller only and polls up to AnsiPollLimit + 1
// times, each poll given up to a millisecond for a byte to arrive, so that a
// terminal across a network has about 2.5 s to answer. True as soon as ESC,
// "[" and "R" have all been seen.
bool DetectAnsi(Layer& io);

}  // namespace zorpy

#endif  // ZORPY_IO_ANSI_DETECT_H_
