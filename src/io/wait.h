// The waits: every time the door stops for the caller, the sysop or the
// clock, PrepareToWait first brings both screens up to date. Pause, the key
// wait's steps and the wait for the caller's queue to leave are built on it.
#ifndef ZORPY_IO_WAIT_H_
#define ZORPY_IO_WAIT_H_

#include <cstdint>
#include <string_view>

#include "io/layer.h"

namespace zorpy {

// Writes out the caller's queued bytes, draws what was put off until the wait
// (the only place a drawing put off is made) and shows the local screen on
// the sysop's terminal; done before every wait.
void PrepareToWait(Layer& io);

// Pauses for `ms` milliseconds after PrepareToWait: the door's fixed
// pauses, each cut to kShortPauseMs at most where the sysop asked for short
// pauses (DoorSettings::ShortPauses).
void Pause(Layer& io, int ms);
inline constexpr int kShortPauseMs = 250;

// ZORPY_PAUSES as the sysop set it: "short" asks for short pauses, and
// anything else (unset too) keeps them as they are.
bool ParseShortPauses(std::string_view value);

// Waits after PrepareToWait until an input may be ready, for `timeout_ms`
// at most.
void AwaitInput(Layer& io, int timeout_ms);

// The key wait's idle step: shows the screen, writes out the caller's bytes,
// and blocks until the line or the keyboard has input or the next whole
// second of the guards' clock comes.
void TimeSlice(Layer& io);

// Waits until everything queued for the caller has gone (after ReadyCheck).
void FlushOutput(Layer& io);
// Shows the screen, then waits until the caller's queue has gone. For a live
// line only (see CallerLine): in local mode, before OpenLink and after a lost
// carrier the line is left untouched.
void DrainOutput(Layer& io);

}  // namespace zorpy

#endif  // ZORPY_IO_WAIT_H_
