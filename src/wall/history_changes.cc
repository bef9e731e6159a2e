/*
 * Works out what each kind of change does to the history and, where needed, to the one-liner, and
 * hands the result on as a WallChange. Delete, restore and import do their planning inside
 * ChangeWall's callback, so what they read and what they decide fall under one lock; a save's
 * planning relies on its caller holding it. Record order carries meaning: the last record is the
 * candidate for the wall, and cutting back takes from the front.
 */
#include "wall/history_changes.h"

#include <algorithm>
#include <cerrno>
#include <set>

#include "io/file_failure.h"

namespace zorpy {

namespace {

// How far from the end a save looks for the serials before it: the newest
// records are there.
constexpr int64_t kSerialScanBytes = 16 * 1024;

}  // namespace

std::vector<HistoryRecord> KeptHistory(Layer& io) {
  std::vector<HistoryRecord> kept;
  if (int error = ReadKeptHistory(*io.env.files, &kept))
    FailFileOperation(io, kHistoryName, FileOp::kRead, error);
  return kept;
}

namespace {

// Drops the oldest records until the file fits in kHistoryKeptBytes.
void CutBack(std::vector<HistoryRecord>* records) {
  // Counts from the newest record back, with the header included, and stops at the first line that
  // would pass the bound, so what stays is an unbroken run up to the end. With room for 100 bytes
  // after the header and lines of 40, two records stay.
  int64_t bytes = static_cast<int64_t>(HistoryHeader().size());
  size_t first = records->size();
  while (first > 0) {
    int64_t line = static_cast<int64_t>(HistoryLine((*records)[first - 1]).size());
    if (bytes + line > kHistoryKeptBytes) break;
    bytes += line;
    --first;
  }
  records->erase(records->begin(), records->begin() + static_cast<std::ptrdiff_t>(first));
}

// The one on the wall: the last record, when ZORPY1.DAT is its save's.
bool LastIsOnTheWall(Layer& io, const std::vector<HistoryRecord>& records) {
  if (records.empty()) return false;
  bool on_wall = false;
  if (int error = IsOnTheWall(*io.env.files, records.back(), &on_wall))
    FailFileOperation(io, kDatName, FileOp::kRead, error);
  return on_wall;
}

// The record whose id is or starts with `id`, looked for through the whole
// file from its end.
HistoryLookup Find(Layer& io, std::string_view id) {
  HistoryLookup lookup;
  std::unique_ptr<File> file;
  int error = io.env.files->Open(kHistoryName, OpenMode::kRead, &file);
  // A missing history is an answer, the default kNoSuchRecord, and not a failure.
  if (error == ENOENT) return lookup;
  if (error != 0) FailFileOperation(io, kHistoryName, FileOp::kOpen, error);
  std::set<std::string> ids;
  HistoryFaults faults;
  error = ReadHistoryBackward(
      *file, INT64_MAX,
      [&](HistoryRecord&& record) {
        if (!record.id.starts_with(id)) return true;
        // Counting distinct ids lets a repeated id still name one record. The first match met is
        // the newest, and its id is copied into the set before the record is moved from. A second
        // id settles the answer as kSeveral and stops the read.
        if (ids.insert(record.id).second && ids.size() == 1) lookup.record = std::move(record);
        return ids.size() < 2;
      },
      &faults);
  if (error != 0) FailFileOperation(io, kHistoryName, FileOp::kRead, error);
  lookup.found = ids.empty()        ? HistoryLookup::kNoSuchRecord
                 : ids.size() == 1 ? HistoryLookup::kFound
                                   : HistoryLookup::kSeveral;
  return lookup;
}

// Under the lock: the record `id` names into *lookup and, when there is
// one, the kept records without it into *kept, with whether it was the one
// on the wall. False when no one record is named.
bool FindAndTakeOut(Layer& io, std::string_view id, HistoryLookup* lookup,
                    std::vector<HistoryRecord>* kept) {
  *lookup = Find(io, id);
  if (lookup->found != HistoryLookup::kFound) return false;
  *kept = KeptHistory(io);
  // Must come before the erase below, which takes out the very record compared here.
  lookup->was_on_wall = !kept->empty() && kept->back().id == lookup->record.id &&
                        LastIsOnTheWall(io, *kept);
  std::erase_if(*kept, [&](const HistoryRecord& r) { return r.id == lookup->record.id; });
  return true;
}

}  // namespace

void AddSaveToHistory(Layer& io, const OneLinerEntry& entry, bool start_history,
                      WallChange* change) {
  std::unique_ptr<File> file;
  int error = io.env.files->Open(kHistoryName, OpenMode::kRead, &file);
  if (error == ENOENT && !start_history) return;
  if (error != 0 && error != ENOENT) FailFileOperation(io, kHistoryName, FileOp::kOpen, error);
  int64_t size = 0;
  uint32_t last_serial = 0;
  if (file != nullptr) {
    HistoryFaults faults;
    error = file->Size(&size);
    if (error == 0)
      error = ReadHistoryBackward(
          *file, kSerialScanBytes,
          [&](HistoryRecord&& record) {
            // Takes the maximum because the last record need not have the highest serial: a
            // restore moves an older one to the end.
            last_serial = std::max(last_serial, record.serial);
            return true;
          },
          &faults);
    if (error != 0) FailFileOperation(io, kHistoryName, FileOp::kRead, error);
    file->Close();
  }
  int64_t now = io.env.clock->UtcSeconds();
  HistoryRecord record = RecordOfSave(entry, io.info.BbsName, now, NextSerial(now, last_serial));
  std::string line = HistoryLine(record);
  // For a history about to be started, size is still 0, so its first record is an append.
  if (size + static_cast<int64_t>(line.size()) <= kHistoryMostBytes) {
    change->history = WallChange::kAppend;
    change->history_bytes = std::move(line);
    return;
  }
  // The new record goes in last, so the cut reaches it after all the older ones.
  std::vector<HistoryRecord> kept = KeptHistory(io);
  kept.push_back(std::move(record));
  CutBack(&kept);
  change->history = WallChange::kReplaceHistory;
  change->history_bytes = HistoryFileBytes(kept);
}

HistoryLookup DeleteHistoryRecord(Layer& io, std::string_view id) {
  HistoryLookup lookup;
  ChangeWall(io, nullptr, [&] {
    WallChange change;
    std::vector<HistoryRecord> kept;
    if (!FindAndTakeOut(io, id, &lookup, &kept)) return change;
    change.history = WallChange::kReplaceHistory;
    change.history_bytes = HistoryFileBytes(kept);
    // Deleting an older record leaves the one-liner part of the change unset.
    if (lookup.was_on_wall) {
      lookup.wall_emptied = kept.empty();
      if (kept.empty()) {
        change.one_liner = WallChange::kRemove;
      } else {
        change.one_liner = WallChange::kReplace;
        change.entry = EntryOfRecord(kept.back());
      }
    }
    return change;
  });
  return lookup;
}

HistoryLookup RestoreHistoryRecord(Layer& io, std::string_view id) {
  HistoryLookup lookup;
  ChangeWall(io, nullptr, [&] {
    WallChange change;
    std::vector<HistoryRecord> kept;
    if (!FindAndTakeOut(io, id, &lookup, &kept)) return change;
    // Copied, not moved: the entry below and the returned lookup still need the record.
    kept.push_back(lookup.record);
    CutBack(&kept);
    change.history = WallChange::kReplaceHistory;
    change.history_bytes = HistoryFileBytes(kept);
    change.one_liner = WallChange::kReplace;
    change.entry = EntryOfRecord(lookup.record);
    return change;
  });
  return lookup;
}

HistoryImport ImportHistoryRecords(Layer& io, const std::vector<HistoryRecord>& records) {
  HistoryImport result;
  ChangeWall(io, nullptr, [&] { return PlanImport(io, KeptHistory(io), records, &result); });
  return result;
}

WallChange PlanImport(Layer& io, std::vector<HistoryRecord> kept,
                      const std::vector<HistoryRecord>& records, HistoryImport* result) {
  *result = HistoryImport();
  WallChange change;
  std::set<std::string> held_ids, held_msgids;
  for (const HistoryRecord& r : kept) {
    held_ids.insert(r.id);
    // Local records carry no msgid, so they are told apart by id alone.
    if (r.imported()) held_msgids.insert(r.msgid);
  }
  // The records before the one on the wall, where the new ones go.
  size_t end = kept.size() - (LastIsOnTheWall(io, kept) ? 1 : 0);
  for (HistoryRecord record : records) {
    // The id is made first because the duplicate check below looks it up.
    if (record.id.empty() && record.imported()) record.id = HistoryRecordId(record);
    if (!record.imported() || !HistoryRecordFault(record).empty()) {
      ++result->refused;
      continue;
    }
    if (held_msgids.count(record.msgid) || held_ids.count(record.id)) {
      ++result->held;
      continue;
    }
    held_ids.insert(record.id);
    held_msgids.insert(record.msgid);
    // Steps back past later records, so equal times keep arrival order. With local records at T
    // and T+3600, the second on the wall, end is 1: an import at T+3660 goes in at 1, and one at
    // T+60 after it also at 1, before the T+3660 one.
    size_t at = end;
    while (at > 0 && kept[at - 1].time > record.time) --at;
    kept.insert(kept.begin() + static_cast<std::ptrdiff_t>(at), std::move(record));
    // Each insert pushes the record on the wall one place on, and the limit must follow it.
    ++end;
    ++result->added;
  }
  if (result->added == 0) return change;
  CutBack(&kept);
  change.history = WallChange::kReplaceHistory;
  change.history_bytes = HistoryFileBytes(kept);
  return change;
}

}  // namespace zorpy
