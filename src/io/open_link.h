// Opening the layer for the caller: from OpenLink on, the output and input
// operations work (see ReadyCheck).
#ifndef ZORPY_IO_OPEN_LINK_H_
#define ZORPY_IO_OPEN_LINK_H_

#include <cstdint>

#include "io/layer.h"

namespace zorpy {

// Marks the layer ready and running, wakes the line when a caller is on it,
// caps TimeLeft, starts the guards' clock and draws the status line on
// `status_row` (0: none).
void OpenLink(Layer& io, uint8_t status_row);

}  // namespace zorpy

#endif  // ZORPY_IO_OPEN_LINK_H_
