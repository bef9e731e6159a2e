// The guards that run on every pass of the key wait: from what they have
// counted (io/guard_counts.h) they keep the status line's two fields
// current, warn, and end the run when time or patience runs out or the
// carrier is gone.
#ifndef ZORPY_IO_GUARDS_H_
#define ZORPY_IO_GUARDS_H_

#include <string>

#include "io/layer.h"

namespace zorpy {

// The guard steps, with the time counted and the line's status as this pass
// of the key wait read them; may end the program.
void RunGuards(Layer& io, const LineStatus& line);
// The same outside the key wait: counts the time (CountTime), reads the
// line's status afresh and runs the steps.
void RunGuards(Layer& io);
// A time left in seconds as HH:MM:SS, with a leading "-" when negative.
std::string TimeLeftText(int32_t time_left);

}  // namespace zorpy

#endif  // ZORPY_IO_GUARDS_H_
