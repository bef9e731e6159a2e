// The run's state: what the layer has found out and done as the run goes,
// which every operation may change, and the LastError convention by which an
// operation tells how it went (ReadyCheck sets it to 0 first).
#ifndef ZORPY_IO_RUN_STATE_H_
#define ZORPY_IO_RUN_STATE_H_

#include <cstdint>
#include <optional>

#include "io/program_end.h"

namespace zorpy {

struct DoorState {
  uint8_t LastError = 0;
  bool LayerReady = false;  // OpenLink has run
  bool Running = false;     // set by OpenLink; off once the carrier is given up
  uint8_t DrawnStatusRow = 0;

  // Colour output and the local renderers.
  uint8_t CurrentForeground = 0;
  bool BlinkOn = false;
  bool BoldOn = false;

  // A display file went to the caller whose drawing on the local screen was
  // put off or left out, so the local cursor need not be the caller's until
  // the next clear.
  bool CallerCursorUnsure = false;

  // An ending the guards found while the door finishes what it told the
  // caller it is doing (GetKeyOrEnding): held from HeldSinceMs of the
  // monotonic clock, and carried out by the guards no later than
  // kMostEndingHeldMs on.
  std::optional<VisitEnd> HeldEnding;
  int64_t HeldSinceMs = 0;
};

// How long an ending may be held: a hang-up or the time limit still ends
// the visit within two seconds, whatever the door was doing.
inline constexpr int64_t kMostEndingHeldMs = 2000;

// LastError codes.
inline constexpr uint8_t kOk = 0;
inline constexpr uint8_t kNotOpen = 1;
inline constexpr uint8_t kNoDriver = 2;
inline constexpr uint8_t kFileNotFound = 9;
inline constexpr uint8_t kWrongEmulation = 10;
inline constexpr uint8_t kBadDirection = 11;

}  // namespace zorpy

#endif  // ZORPY_IO_RUN_STATE_H_
