// The door flow for one run: start-up in its fixed order, the main menu loop
// and the hand-over to the closing screens. RunDoor is the whole program
// apart from building the host; it returns the exit code.
#ifndef ZORPY_DOOR_DOOR_H_
#define ZORPY_DOOR_DOOR_H_

#include "door/door_state.h"
#include "host/env.h"

namespace zorpy {

// `history` is ZORPY_HISTORY's count (ParseHistoryCount): 0 is the reader
// without its page of earlier one-liners; `short_pauses` is ZORPY_PAUSES
// (ParseShortPauses).
int RunDoor(const Env& env, CallerCharset charset = CallerCharset::kCp437, int history = 0,
            bool short_pauses = false);

// The first steps of a run, up to the title screen; exposed for tests. They
// settle the run's configuration in `config`, whose const view the door's
// layer holds.
void StartDoor(Door& door, RunConfig& config);

}  // namespace zorpy

#endif  // ZORPY_DOOR_DOOR_H_
