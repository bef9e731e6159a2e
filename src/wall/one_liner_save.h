// A caller's save of a one-liner: the wall's three files replaced with the
// entry's and, where the wall keeps a history, the save's record added to
// it, as one change of the wall (ChangeWall, wall/one_liner_files.h).
#ifndef ZORPY_WALL_ONE_LINER_SAVE_H_
#define ZORPY_WALL_ONE_LINER_SAVE_H_

#include "io/layer.h"
#include "wall/one_liner_entry.h"
#include "wall/wall_visit.h"

namespace zorpy {

// Replaces the three files with the entry's and appends the save's two lines
// to the log; where the wall keeps a history (ZORPY1.HIS is there, or
// `start_history` asks for it to be made), adds the save's record to it. Each file is written under a temporary name beside its real
// target (links followed), synced and renamed onto it, the three under an
// exclusive lock on ZORPY1.LCK, so that a reader never sees a half-written
// file and two nodes' saves never mix. The lock is waited for 10 seconds at
// most (the guards running meanwhile), then counts as a failed open of
// ZORPY1.LCK. A failure leaves the previous three files as they were and
// ends the run through FailFileOperation, and then (as whatever else ends the
// run in the middle of the save) the log gets, after the save's two lines, a
// line saying it was not saved and, for a failed file, why; a kill between
// the renames leaves the save for the next door to finish
// (FinishCutShortSaves, or its save).
// Only a file in the wall's directory under its own name is written down in
// the pending list: one that a link keeps elsewhere is replaced all the
// same, but not finished after a kill.
void SaveOneLiner(Layer& io, WallLog& log, const OneLinerEntry& entry,
                  bool start_history = false);

}  // namespace zorpy

#endif  // ZORPY_WALL_ONE_LINER_SAVE_H_
