// Opening the layer for the caller, and ReadyCheck, the first step of every
// output and input operation: until OpenLink has run they do nothing but set
// LastError 1.
#ifndef ZORPY_IO_OPEN_LINK_H_
#define ZORPY_IO_OPEN_LINK_H_

#include <cstdint>

#include "io/layer.h"

namespace zorpy {

// Marks the layer ready and running, wakes the line when a caller is on it,
// caps TimeLeft, starts the guards' clock and draws the status line on
// `status_row` (0: none).
void OpenLink(Layer& io, uint8_t status_row);

// LastError 1 and false before OpenLink; otherwise redraws a moved status
// line, sets LastError 0 and returns true.
bool ReadyCheck(Layer& io);

}  // namespace zorpy

#endif  // ZORPY_IO_OPEN_LINK_H_
