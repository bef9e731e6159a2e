// The door's own endings: the drop-file error screen, shown on the local
// screen only before the line is ever opened.
#ifndef ZORPY_DOOR_ENDINGS_H_
#define ZORPY_DOOR_ENDINGS_H_

#include "door/door.h"

namespace zorpy {

// The error screen with its alarm, the error block in the log, exit code 0.
[[noreturn]] void DropFileError(Door& door);

}  // namespace zorpy

#endif  // ZORPY_DOOR_ENDINGS_H_
