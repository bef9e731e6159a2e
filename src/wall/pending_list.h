// The pending list in ZORPY1.LCK: what a change of the wall (a save, a
// clear, a change of the history) is about to do to the wall's files,
// written down and synced before it does the first step, so that the next
// door to take the lock can finish it when the change is killed half way.
// The wall's directory is writable by every door, so a list is trusted only
// as far as it is checked: it may name only the wall's own files
// (kWallFiles) and their temporary files, all in the lock file's own
// directory, and it says what it expects to find there, so that a list
// older than the files (a later save, or files set by hand) is void.
//
// The lock file is empty but while a change is made. Then it holds lines of
// ASCII, each ended by LF:
//
//   zorpy pending list 1
//   rename TEMP TEMP-STATE TARGET TARGET-STATE   (TEMP goes onto TARGET)
//   remove TARGET TARGET-STATE                   (TARGET goes)
//   append TARGET TARGET-STATE RECORD            (RECORD goes at TARGET's end)
//   end
//
// with one step line for each file, in the order they are done. TARGET is
// one of kWallFiles as its entry in the directory is named (found ignoring
// case), TEMP a temporary file's name for it (IsTempName); only the history
// is appended to, RECORD being a record's line (wall/history_file.h) in
// lower-case hexadecimal. A STATE is "none" for a name that is not there,
// else DEVICE,INODE,SIZE,MTIME in decimal without leading zeros (MTIME in
// nanoseconds): the temporary file as written, and the target as it was
// before the step. A list cut short before its "end" was being written
// when its change was killed, before anything was done.
#ifndef ZORPY_WALL_PENDING_LIST_H_
#define ZORPY_WALL_PENDING_LIST_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/files.h"

namespace zorpy {

// The most a pending list can hold: one step for each of the wall's files.
inline constexpr size_t kMostPendingBytes = 8192;

// A file as a list expects to find it.
struct FileState {
  bool present = false;
  uint64_t device = 0;
  uint64_t inode = 0;
  int64_t size = 0;
  int64_t modified_ns = 0;

  bool operator==(const FileState&) const = default;
};

// The state of what `info` describes (a missing name is not present).
FileState StateOf(const FileInfo& info);

struct PendingStep {
  enum class Kind { kRename, kRemove, kAppend };
  Kind kind = Kind::kRename;
  std::string temp;  // kRename only
  FileState temp_state;
  std::string target;
  FileState target_state;
  std::string record;  // kAppend only: the line, CR LF ended

  bool operator==(const PendingStep&) const = default;
};

// The lock file's bytes for `steps`.
std::string PendingListText(const std::vector<PendingStep>& steps);

// Reads a pending list. False, with `why` in a few words, for anything but
// a whole list of the format above whose names are all the wall's: one
// naming a path, another file, a temporary file of another pattern, a
// target twice, or holding more or less than the format. Each case makes
// the whole list void.
bool ReadPendingList(std::string_view bytes, std::vector<PendingStep>* steps, std::string* why);

// Whether `directory` (the lock file's) holds what `steps` expect: for each
// rename, the temporary file as written (a regular file, of one name) and
// its target as it was, or, once renamed, the target being that file; for
// each removal, its target as it was, or none; for each append, its target
// as it was or the same file grown (appended to already), or, where there
// was none, a regular file of one name. False, with `why`, when a name is
// anything else, as when the list is older than the files.
bool PendingListHolds(Directory& directory, const std::vector<PendingStep>& steps,
                      std::string* why);

// Does what is left of `steps` in `directory`, which PendingListHolds has
// found to hold them: renames each temporary file still there onto its
// target, removes each target still there to be removed and appends each
// record its history does not end with yet (AppendHistoryLineOnce), then
// syncs the directory. A step that fails is left; the next save clears its
// leftovers.
void CarryOutPendingList(Directory& directory, const std::vector<PendingStep>& steps);

}  // namespace zorpy

#endif  // ZORPY_WALL_PENDING_LIST_H_
