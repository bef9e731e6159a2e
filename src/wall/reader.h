// The menu's R command: shows the current one-liner through its display file
// (ZORPY1.ANS or ZORPY1.ASC, by emulation), or an empty frame while none has
// been saved, waits for a key and logs the read. With the sysop's
// ZORPY_HISTORY, the page of earlier one-liners follows.
#ifndef ZORPY_WALL_READER_H_
#define ZORPY_WALL_READER_H_

#include "wall/wall_visit.h"

namespace zorpy {

// Leaves the key read at its prompt in LastKey as typed, so that only an
// upper-case "Q" there ends the menu loop.
void ReadOneLiner(WallVisit visit);

}  // namespace zorpy

#endif  // ZORPY_WALL_READER_H_
