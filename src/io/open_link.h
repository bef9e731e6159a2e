// Opening the layer for the caller: from OpenLink on, the output and input
// operations work (see ReadyCheck).
#ifndef ZORPY_IO_OPEN_LINK_H_
#define ZORPY_IO_OPEN_LINK_H_

#include <cstdint>

#include "io/layer.h"

namespace zorpy {

// Marks the layer ready and running, makes the display monochrome (every
// status colour 112) where the sysop's terminal has no colours, wakes the
// line when a caller is on it,
// starts the guards on the drop file's time left, capped, and their clock,
// and draws the status line on `status_row` (0: none). Start-up's last
// settling of the run's configuration (StatusRow, ComPort, VideoMono and
// the status colours, LocalBell and DriverName), which `config` is and the layer's view of it shows.
void OpenLink(Layer& io, RunConfig& config, uint8_t status_row);

}  // namespace zorpy

#endif  // ZORPY_IO_OPEN_LINK_H_
