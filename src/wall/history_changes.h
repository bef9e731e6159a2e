// The changes of the wall that go through its history, each made whole
// under the wall's lock (ChangeWall): a save's record; the sysop's delete
// and restore, which rewrite the one-liner files where the one on the wall
// changes; and records brought in from other boards, which never do.
#ifndef ZORPY_WALL_HISTORY_CHANGES_H_
#define ZORPY_WALL_HISTORY_CHANGES_H_

#include <string>
#include <string_view>
#include <vector>

#include "io/layer.h"
#include "wall/history_file.h"
#include "wall/one_liner_files.h"

namespace zorpy {

// For a save under the lock: where the wall keeps a history (ZORPY1.HIS can
// be opened, or `start_history` asks for one), the record of `entry`, saved
// on this board (the drop file's board name, the clock's UTC time, the next
// serial after those at the history's end), goes into `change`: appended,
// or, once the history has grown past kHistoryMostBytes, with the history
// cut back to its newest records. A failed read ends the run.
void AddSaveToHistory(Layer& io, const OneLinerEntry& entry, bool start_history,
                      WallChange* change);

struct HistoryLookup {
  enum Found { kFound, kNoSuchRecord, kSeveral } found = kNoSuchRecord;
  HistoryRecord record;  // kFound: the record
  bool was_on_wall = false;
  bool wall_emptied = false;  // delete: no record was left to put on the wall
};

// Removes the record whose id is or starts with `id`. When it was the one
// on the wall, the wall goes back to the newest record left (the three
// files as a save of it writes them), or is cleared when none is left.
// Nothing is changed unless exactly one record matches. A failure ends the
// run through FailFileOperation.
HistoryLookup DeleteHistoryRecord(Layer& io, std::string_view id);

// Puts the record whose id is or starts with `id` back on the wall: its
// three files as a save of it writes them, and the record moved to the
// history's end. Nothing is changed unless exactly one record matches.
HistoryLookup RestoreHistoryRecord(Layer& io, std::string_view id);

struct HistoryImport {
  int added = 0;
  int held = 0;     // the history holds its msgid or its id already
  int refused = 0;  // not an imported record, or one with a fault
};

// Brings records from other boards into the history: each must be an
// imported record (a msgid, no serial) without a fault (HistoryRecordFault);
// an empty id is made from its fields (HistoryRecordId). One whose msgid or
// id the history (or an earlier one of `records`) holds is left out. They
// go in by their time among the records before the one on the wall, never
// after it, so that none becomes the one-liner by arriving. All are added
// or none (a failure ends the run through FailFileOperation); a run that
// adds none changes nothing.
HistoryImport ImportHistoryRecords(Layer& io, const std::vector<HistoryRecord>& records);

// The records of the history a rewrite keeps, in file order (none for a
// missing file); a failure ends the run.
std::vector<HistoryRecord> KeptHistory(Layer& io);

// What ImportHistoryRecords does under the lock, for a caller that decides
// more in the same ChangeWall: the change that brings `records` in among
// `kept` (KeptHistory, read under the same lock; none when none is added),
// with the counts in `result`.
WallChange PlanImport(Layer& io, std::vector<HistoryRecord> kept,
                      const std::vector<HistoryRecord>& records, HistoryImport* result);

}  // namespace zorpy

#endif  // ZORPY_WALL_HISTORY_CHANGES_H_
