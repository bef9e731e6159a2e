// The door's own endings: the caller logging off (the line is hung up), the
// caller quitting back to the board (the line stays up), and the drop-file
// error screen, shown on the local screen only before the line is ever opened.
// Each shows its closing screen, writes its entry to the log and closes it.
#ifndef ZORPY_DOOR_ENDINGS_H_
#define ZORPY_DOOR_ENDINGS_H_

#include "door/door_state.h"

namespace zorpy {

// Asks whether to log off; returns with LastKey upper-cased when the caller
// declines, and ends the run with the line dropped when the caller confirms.
void LogOff(Door& door);

// The quit screen and its log entry; ends the run with the line left up.
[[noreturn]] void QuitToBbs(Door& door);

// The error screen with its alarm, the error block in the log, a line in the
// system log, exit code 0.
[[noreturn]] void DropFileError(Door& door);

}  // namespace zorpy

#endif  // ZORPY_DOOR_ENDINGS_H_
