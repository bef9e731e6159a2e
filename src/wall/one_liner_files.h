// The wall's one one-liner, kept in three files: ZORPY1.ANS and ZORPY1.ASC,
// ready-made screens for ANSI and plain callers, and ZORPY1.DAT, the author
// and text as plain lines; and, where the wall keeps one, its history
// (wall/history_file.h). A save replaces all three and adds its record to
// the history, or on failure changes none of the four.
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
#include "wall/wall_files.h"
#include "wall/wall_visit.h"

namespace zorpy {


inline constexpr std::string_view kAnonymousAuthor =
    "An \"Anonymous\" ZoRpY Person";

// What follows the author on the first line of ZORPY1.DAT.
inline constexpr std::string_view kDatAuthorEnd = " Wrote This ZoRpY/*/oNE \bliNEr..";

// The one-liner being saved.
struct OneLinerEntry {
  std::string Author;       // AuthorName when the save runs
  std::string Text;         // 1 to 78 characters as typed
  uint8_t TextColour = 15;  // on screen only, never in the files
  std::string AnsiColour;   // ahead of the text in ZORPY1.ANS
  bool Centred = false;
};

// The text line of every file and of the log: with Centred, 40 - (length
// div 2) spaces ahead of the text.
std::string CentredText(const OneLinerEntry& entry);

// The files' bytes, CR LF line ends, the display files' last line without.
std::string DatFileBytes(const OneLinerEntry& entry);
std::string AnsFileBytes(const OneLinerEntry& entry);
std::string AscFileBytes(const OneLinerEntry& entry);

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
// changes the same wall takes the same lock. It is waited for 10 seconds at
// most (the guards running meanwhile), then counts as a failed open of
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
  // Writes `list` into the lock file (empty: clears it), through to the disk.
  int WriteList(std::string_view list);

 private:
  Layer& io_;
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

// Replaces the three files with the entry's and appends the save's two lines
// to the log; where the wall keeps a history (ZORPY1.HIS is there, or
// `start_history` asks for it to be made), adds the save's record to it. Each file is written under a temporary name beside its real
// target (links followed), synced and renamed onto it, the three under an
// exclusive lock on ZORPY1.LCK, so that a reader never sees a half-written
// file and two nodes' saves never mix. The lock is waited for 10 seconds at
// most (the guards running meanwhile), then counts as a failed open of
// ZORPY1.LCK. A failure leaves the previous three files as they were and
// ends the run through FailFileOperation; a kill between the renames leaves
// the save for the next door to finish (FinishCutShortSaves, or its save).
// Only a file in the wall's directory under its own name is written down in
// the pending list: one that a link keeps elsewhere is replaced all the
// same, but not finished after a kill.
void SaveOneLiner(Layer& io, WallLog& log, const OneLinerEntry& entry,
                  bool start_history = false);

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
