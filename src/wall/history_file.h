// ZORPY1.HIS, the wall's history: every one-liner saved on this board and
// every one brought in from another, one record a line, in the order they
// came onto the wall. While the wall shows a one-liner, the last record is
// that one (ZORPY1.DAT says so); imported records are put in before it.
//
// A record is one line of nine fields with a TAB between them, ended by
// CR LF, in code page 437:
//
//   id  time  serial  msgid  colour  centred  board  author  text
//
//   id       16 lower-case hex digits, unique across boards
//   time     when it was written, UTC: 2026-12-22T21:15:00Z
//   serial   saved on this board: 8 lower-case hex digits, each greater than
//            the last; imported: "-"
//   msgid    imported: the echomail MSGID ("21:1/100 1a2b3c4d"); saved on
//            this board: "-"
//   colour   the colour picker's entry: 1 to 15, or 0 for the empty entry
//   centred  1 or 0
//   board    the board's name (may be empty), author and text as stored:
//   author   no field holds a TAB or any other control byte (0-31, 127);
//   text     board, author and text 78 characters at most, msgid 72, author
//            and text at least one
//
// A line that starts with "#" is a comment (the file's first line says what
// the fields are); an empty line is nothing. Any other line that is not a
// record as above (torn by a crash, cut, binary, over-long, edited by hand)
// is skipped as bad. A line ended by LF alone is read as one ended by CR LF;
// the last line, without a line end, is torn.
#ifndef ZORPY_WALL_HISTORY_FILE_H_
#define ZORPY_WALL_HISTORY_FILE_H_

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/files.h"
#include "wall/one_liner_entry.h"
#include "wall/wall_files.h"

namespace zorpy {


// The longest line a record can be (its line end included); anything longer
// is bad however it is made.
inline constexpr size_t kMaxHistoryLine = 400;
inline constexpr size_t kMaxHistoryField = 78;  // board, author, text
inline constexpr size_t kMaxMsgidLength = 72;

// A rewrite of the history keeps the newest records whose lines fit in this
// many bytes, which holds 1,000 records of the longest kind; a save appends
// until the file is twice as long, then rewrites it.
inline constexpr int64_t kHistoryKeptBytes = 512 * 1024;
inline constexpr int64_t kHistoryMostBytes = 2 * kHistoryKeptBytes;
inline constexpr int64_t kHistoryScanBytes = 8 * kHistoryMostBytes;

struct HistoryRecord {
  std::string id;
  int64_t time = 0;      // seconds since 1970-01-01 00:00 UTC
  uint32_t serial = 0;   // saved on this board; 0 for one imported
  std::string msgid;     // imported; empty for one saved on this board
  uint8_t colour = 0;    // 1-15, or 0 for the picker's empty entry
  bool centred = false;
  std::string board;
  std::string author;
  std::string text;

  bool imported() const { return serial == 0; }
  bool operator==(const HistoryRecord&) const = default;
};

// What is wrong with a record, or empty when it can be written.
std::string HistoryRecordFault(const HistoryRecord& record);

// The record's line, CR LF ended. Only for a record without a fault.
std::string HistoryLine(const HistoryRecord& record);
// A line without its line end as a record; nullopt when it is none.
std::optional<HistoryRecord> ParseHistoryLine(std::string_view line);

// The comment line a history file starts with, CR LF ended.
std::string HistoryHeader();
// A whole history file of `records`, in order, under its comment line.
std::string HistoryFileBytes(const std::vector<HistoryRecord>& records);

// A time as the record writes it, 2026-12-22T21:15:00Z, and read back.
std::string HistoryTimeText(int64_t utc_seconds);
std::optional<int64_t> ParseHistoryTime(std::string_view text);

// The id of a record from its other fields: 16 hex digits of a hash of the
// serial (or the msgid), the time, the board, the author and the text.
std::string HistoryRecordId(const HistoryRecord& record);
// FNV-1a, 64 bits, from `hash` on: a small, well-spread hash for ids that
// need to differ, not to keep anything secret.
uint64_t Fnv1a(std::string_view bytes, uint64_t hash = 0xcbf29ce484222325ull);

// The colour entry of a one-liner as the picker's number (0 for the empty
// entry), and the one-liner a record puts on the wall: the entry a caller's
// save with the same choices makes.
uint8_t ColourEntryOf(const OneLinerEntry& entry);
OneLinerEntry EntryOfRecord(const HistoryRecord& record);
// The record of a one-liner saved on this board.
HistoryRecord RecordOfSave(const OneLinerEntry& entry, std::string_view board,
                           int64_t utc_seconds, uint32_t serial);
// The serial for a save at `utc_seconds` after `last` (0 for none): the
// greater of the two, past the last one.
uint32_t NextSerial(int64_t utc_seconds, uint32_t last);

// What a reading of the history found besides its records.
struct HistoryFaults {
  int64_t bad_lines = 0;
  // The lines' numbers, counted from 1 at the start of the file, of the
  // first bad lines found, when the reading went through to the start.
  std::vector<int64_t> bad_line_numbers;
  bool whole = false;  // the reading went through to the start of the file
};

// Reads an open history file from its end, calling `visit` with each
// record, the newest (last) first, until it returns false or `scan_bytes`
// have been read. Bad lines are counted in `faults`. Memory stays bounded:
// a line longer than kMaxHistoryLine is skipped without being kept.
// Returns 0 or the errno of a failed read.
int ReadHistoryBackward(File& file, int64_t scan_bytes,
                        const std::function<bool(HistoryRecord&&)>& visit,
                        HistoryFaults* faults);

// The newest records, at most `count`, the newest first, reading no more
// than `scan_bytes` from the end. A missing file is no records (ENOENT
// returned, nothing read); another failure is its errno.
int ReadLastHistory(Files& files, size_t count, int64_t scan_bytes,
                    std::vector<HistoryRecord>* records, HistoryFaults* faults = nullptr);

// The records a rewrite keeps, in file order: the newest whose lines fit in
// kHistoryKeptBytes, found within kHistoryScanBytes of the end (a history
// never grows past kHistoryMostBytes, so whatever lies further back is not
// one the door wrote). A missing file is none (and 0 returned).
int ReadKeptHistory(Files& files, std::vector<HistoryRecord>* records,
                    HistoryFaults* faults = nullptr);

// What an append found before it wrote, so that it can be taken back.
struct HistoryAppend {
  bool writing = false;  // it got as far as opening the history to write
  bool existed = false;  // the history was there
  int64_t size = 0;      // its size then
};

// Appends `line` (a record's line, CR LF ended) to the history `name` in
// `directory` (the wall's, no link followed), unless the history's last
// record is that record already: so a record is added once however often
// this runs. A new or empty history gets the comment line first; one whose
// last line is torn gets that line ended first. Synced. Returns 0 or the
// errno of the failure; a `line` that is no record is not appended (and 0
// returned). `append`, when given, says what UndoHistoryAppend needs.
int AppendHistoryLineOnce(Directory& directory, std::string_view name, std::string_view line,
                          HistoryAppend* append = nullptr);

// Puts the history `name` in `directory` back as it was before a failed
// append: its first `append.size` bytes (written anew and renamed into
// place), or no file when there was none. As far as it can; returns 0 or
// the errno.
int UndoHistoryAppend(Directory& directory, std::string_view name, const HistoryAppend& append);

// Whether `record` is the one-liner the wall shows: ZORPY1.DAT holds what a
// save of it writes. No ZORPY1.DAT is no. Returns 0 or the errno of a
// failed read.
int IsOnTheWall(Files& files, const HistoryRecord& record, bool* on_wall);

}  // namespace zorpy

#endif  // ZORPY_WALL_HISTORY_FILE_H_
