// The wall's one one-liner, kept in three files: ZORPY1.ANS and ZORPY1.ASC,
// ready-made screens for ANSI and plain callers, and ZORPY1.DAT, the author
// and text as plain lines (wall/one_liner_entry.h); and, where the wall keeps
// one, its history (wall/history_file.h). A change of the wall (a save,
// wall/one_liner_save.h) replaces all three and adds its record to the
// history, or on failure changes none of the four.
#ifndef ZORPY_WALL_ONE_LINER_FILES_H_
#define ZORPY_WALL_ONE_LINER_FILES_H_

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "io/layer.h"
#include "wall/one_liner_entry.h"
#include "wall/wall_visit.h"

namespace zorpy {

// Beside the real ZORPY1.DAT: every node that saves to the same wall locks it.
inline constexpr std::string_view kLockName = "ZORPY1.LCK";

// A change of the wall, made whole under its lock: the three one-liner files
// kept, replaced with `entry`'s or removed; the history kept, given one more
// record at its end (`history_bytes` its line) or replaced (`history_bytes`
// the whole file); and `log_lines` appended to the log in one write once
// the new files are being written.
struct WallChange {
  enum OneLiner { kKeepOneLiner, kReplace, kRemove };
  enum History { kKeepHistory, kAppend, kReplaceHistory };
  OneLiner one_liner = kKeepOneLiner;
  OneLinerEntry entry;
  History history = kKeepHistory;
  std::string history_bytes;
  std::string log_lines;
};

// Takes the lock (as SaveOneLiner does), finishes a change cut short, then
// makes the change that `decide`, called with the lock held, returns: each
// file written under a temporary name, synced, the steps written down in the
// lock file, and carried out. A failure puts back what it had replaced and
// ends the run through FailFileOperation; a kill after the steps were
// written down leaves them for the next door to finish. `log` may be null
// when the change logs nothing.
void ChangeWall(Layer& io, WallLog* log, const std::function<WallChange()>& decide);

// Removes the three files (links followed, the files at their targets) under
// the save's lock, so that the reader shows the empty wall of a new board;
// the history stays as it is. A
// file already missing counts as removed; a failure ends the run through
// FailFileOperation, with the files not yet reached left in place; a clear
// killed half way is finished by the next door to take the lock, as a save is.
void ClearOneLiner(Layer& io);

// At start-up, before the wall is read: finishes a save that was cut short
// (killed) between its renames, so that the three files are one save's. It
// does nothing when another door holds the lock, whose save then does it.
void FinishCutShortSaves(Files& files);

}  // namespace zorpy

#endif  // ZORPY_WALL_ONE_LINER_FILES_H_
