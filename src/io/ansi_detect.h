// What the caller's terminal speaks: ANSI, when asked for its cursor
// position it answers ESC "[" row ";" column "R"; and UTF-8, when a
// three-byte UTF-8 character moves that cursor one column rather than three.
#ifndef ZORPY_IO_ANSI_DETECT_H_
#define ZORPY_IO_ANSI_DETECT_H_

#include "io/layer.h"

namespace zorpy {

// Sends the request to the caller only and polls up to AnsiPollLimit + 1
// times, each poll given up to a millisecond for a byte to arrive, so that a
// terminal across a network has about 2.5 s to answer. True as soon as ESC,
// "[" and "R" have all been seen.
bool DetectAnsi(Layer& io);

// For a terminal that has answered DetectAnsi: sends CR, a three-byte UTF-8
// character and the cursor request, and waits within the same bound for a
// whole answer; true when it puts the cursor in column 2. Then CR and
// ESC "[K" wipe the probe out. What the terminal answers is never a key.
bool DetectUtf8(Layer& io);

}  // namespace zorpy

#endif  // ZORPY_IO_ANSI_DETECT_H_
