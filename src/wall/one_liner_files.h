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
#include <memory>
#include <string>
#include <string_view>

#include "host/env.h"
#include "host/files.h"
#include "io/layer.h"
#include "wall/one_liner_entry.h"
#include "wall/wall_files.h"
#include "wall/wall_visit.h"

namespace zorpy {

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

// The wall's exclusive lock on ZORPY1.LCK in the wall's directory, the one
// that holds the real ZORPY1.DAT (links followed), so that every node that
// changes the same wall takes the same lock. It is waited for blocked (the
// saves of several nodes taking it in turn as it is let go), 10 seconds at
// most, the guards running every second meanwhile; then it counts as a failed open of
// ZORPY1.LCK; the lock file is opened without following a link, and one
// that is a link or not a regular file is refused as error 5. Once it is
// held, a change cut short there (its pending list, wall/pending_list.h) is
// finished. Any failure ends the run through FailFileOperation. While it is
// held no save or clear changes the wall; it is let go when it goes.
class SaveLock {
 public:
  // `dat_path` is where ZORPY1.DAT really is, as Files::Resolve finds it.
  SaveLock(Layer& io, std::string_view dat_path);
  ~SaveLock();
  SaveLock(const SaveLock&) = delete;
  SaveLock& operator=(const SaveLock&) = delete;

  // The wall's directory, and its path from the node directory.
  Directory& directory() { return *directory_; }
  const std::string& path() const { return path_; }
  // Writes `list` into the lock file, through to the disk; empty clears it
  // (not synced: see WriteLockFile).
  int WriteList(std::string_view list);

 private:
  std::string path_;
  std::unique_ptr<Directory> directory_;
  std::unique_ptr<File> file_;
};

// Takes the lock (SaveLock), finishes a change cut short, then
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
// A pending list that is void (wall/pending_list.h) is cleared, with
// nothing done and one line in `system_log` (when there is one).
void FinishCutShortSaves(Files& files, SystemLog* system_log);

}  // namespace zorpy

#endif  // ZORPY_WALL_ONE_LINER_FILES_H_
