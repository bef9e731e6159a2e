// The guards that run on every pass of the key wait: from what they have
// counted (io/guard_counts.h) they keep the status line's two fields
// current, warn, and end the run when time or patience runs out or the
// carrier is gone.
#ifndef ZORPY_IO_GUARDS_H_
#define ZORPY_IO_GUARDS_H_

#include <optional>
#include <string>

#include "io/layer.h"
#include "io/program_end.h"

namespace zorpy {

// The guard steps, with the time counted and the line's status as this pass
// of the key wait read them: the status line's fields and the warnings, and
// the ending they find due (the carrier lost, the idle limit, the time
// limit), which they do not carry out.
std::optional<VisitEnd> GuardSteps(Layer& io, const LineStatus& line);
// Carries out one of the guards' endings: its words, then DoorExit.
[[noreturn]] void EndVisit(Layer& io, VisitEnd how);
// The guard steps, carrying out the ending they find. While an ending is
// held (DoorState::HeldEnding) they are not run: the held ending is carried
// out once it has been held for kMostEndingHeldMs.
void RunGuards(Layer& io, const LineStatus& line);
// The same outside the key wait: counts the time (CountTime), reads the
// line's status afresh and runs the steps.
void RunGuards(Layer& io);
// A time left in seconds as HH:MM:SS, with a leading "-" when negative.
std::string TimeLeftText(int32_t time_left);

}  // namespace zorpy

#endif  // ZORPY_IO_GUARDS_H_
