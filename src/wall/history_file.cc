/*
 * Turns records into lines of text and back, and reads, extends and restores the history file that
 * holds them. Parsing and fault checking share one set of rules, so what counts as a record when
 * written also counts when read. Both readers go through one backward scan, which starts at the
 * file's end because the newest records are there. An append first scans for the newest record,
 * compares ids, then writes, noting what it found so that a failed write can be undone. The wall
 * check goes the other way: it turns a record into the bytes of the wall's data file and compares
 * them.
 */
#include "wall/history_file.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>
#include <memory>

#include "io/text.h"
#include "wall/colour_picker.h"

namespace zorpy {

namespace {

constexpr char kTab = '\t';
constexpr std::string_view kNone = "-";
// SplitFields stops at one piece more than this, which is how a line with too many TABs is told
// from a good one.
constexpr size_t kFields = 9;
// How much of the file each read takes, reading from its end.
constexpr size_t kBlock = 16 * 1024;
// At most this many bad lines are named by number.
constexpr size_t kNamedBadLines = 20;

bool IsControl(char c) {
  // Without the cast, bytes from 128 up would be negative where char is signed and would count as
  // control bytes, which would refuse accented letters.
  unsigned char byte = static_cast<unsigned char>(c);
  return byte < 32 || byte == 127;
}

bool HasControl(std::string_view text) {
  return std::any_of(text.begin(), text.end(), IsControl);
}

bool IsLowerHex(std::string_view text, size_t length) {
  return text.size() == length &&
         std::all_of(text.begin(), text.end(),
                     [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// A whole decimal number from `low` to `high`, without sign or leading zero.
std::optional<int64_t> Decimal(std::string_view text, int64_t low, int64_t high) {
  // An empty text and a leading zero are refused here: "0" passes, "07" does not.
  if (text.empty() || (text.size() > 1 && text[0] == '0')) return std::nullopt;
  int64_t value = 0;
  const char* end = text.data() + text.size();
  auto [at, ec] = std::from_chars(text.data(), end, value);
  // A value too big for 64 bits sets `ec`; trailing characters, as in "7x", leave `at` short of
  // the end.
  if (ec != std::errc() || at != end || value < low || value > high) return std::nullopt;
  return value;
}

// The fields are views into `line` and last no longer than its bytes. An empty line gives one
// empty field, and adjacent TABs give an empty field between them.
std::vector<std::string_view> SplitFields(std::string_view line) {
  std::vector<std::string_view> fields;
  for (;;) {
    size_t tab = line.find(kTab);
    fields.push_back(line.substr(0, tab));
    // Stopping at the tenth piece bounds the work on a line full of TABs; ParseHistoryLine then
    // refuses it by its count.
    if (tab == std::string_view::npos || fields.size() > kFields) break;
    line.remove_prefix(tab + 1);
  }
  return fields;
}

std::string DigitsOf(int value) {
  // Four characters hold any uint8_t colour, the largest being 255.
  char text[4];
  auto [end, ec] = std::to_chars(text, text + sizeof text, value);
  return std::string(text, end);
}

}  // namespace

// The checks run in order and the first that fails gives the message. ParseHistoryLine also relies
// on them for the id, the lengths and the control bytes, so loosening one here changes what is
// read as well as what is written.
std::string HistoryRecordFault(const HistoryRecord& r) {
  if (!IsLowerHex(r.id, 16)) return "the id is not 16 lower-case hex digits";
  // The upper end is the last second of the year 9999, since the time is written with a four-digit
  // year.
  if (r.time < 0 || r.time > 253402300799) return "the time is out of range";
  // True in both bad cases: serial 0 with no msgid, and a serial together with a msgid.
  if (r.imported() == r.msgid.empty())
    return "a record has either a serial (saved here) or a msgid (imported)";
  // A msgid of "-" is refused because in a line that stands for having none.
  if (r.msgid.size() > kMaxMsgidLength || HasControl(r.msgid) || r.msgid == kNone)
    return "the msgid is longer than 72 characters or holds control bytes";
  if (r.colour > 15) return "the colour is not 0 to 15";
  if (r.board.size() > kMaxHistoryField || HasControl(r.board))
    return "the board's name is longer than 78 characters or holds control bytes";
  if (r.author.empty() || r.author.size() > kMaxHistoryField || HasControl(r.author))
    return "the author is not 1 to 78 characters without control bytes";
  if (r.text.empty() || r.text.size() > kMaxHistoryField || HasControl(r.text))
    return "the text is not 1 to 78 characters without control bytes";
  return "";
}

// Nothing is checked here, so a TAB or a line end inside a field would break the line apart. The
// longest faultless record is an imported one: 346 bytes of fields, 8 TABs and CR LF make 356,
// within kMaxHistoryLine.
std::string HistoryLine(const HistoryRecord& r) {
  std::string line = r.id;
  (line += kTab) += HistoryTimeText(r.time);
  (line += kTab) += r.imported() ? std::string(kNone) : HexText(r.serial, 8);
  (line += kTab) += r.imported() ? r.msgid : std::string(kNone);
  (line += kTab) += DigitsOf(r.colour);
  (line += kTab) += r.centred ? "1" : "0";
  (line += kTab) += r.board;
  (line += kTab) += r.author;
  (line += kTab) += r.text;
  return line + "\r\n";
}

std::optional<HistoryRecord> ParseHistoryLine(std::string_view line) {
  // The line comes without its end, so 2 is added for the CR LF that the limit includes.
  if (line.size() + 2 > kMaxHistoryLine) return std::nullopt;
  std::vector<std::string_view> f = SplitFields(line);
  if (f.size() != kFields) return std::nullopt;
  HistoryRecord r;
  r.id = f[0];
  std::optional<int64_t> time = ParseHistoryTime(f[1]);
  if (!time) return std::nullopt;
  r.time = *time;
  // A "-" serial needs a real msgid, and a real serial needs a "-" msgid; both or neither is no
  // record.
  if (f[2] == kNone) {
    if (f[3] == kNone) return std::nullopt;
    r.msgid = f[3];
  } else {
    if (!IsLowerHex(f[2], 8) || f[3] != kNone) return std::nullopt;
    uint32_t serial = 0;
    std::from_chars(f[2].data(), f[2].data() + f[2].size(), serial, 16);
    // Serial 0 is how a HistoryRecord says it was imported, so "00000000" cannot stand for a save.
    if (serial == 0) return std::nullopt;
    r.serial = serial;
  }
  std::optional<int64_t> colour = Decimal(f[4], 0, 15);
  if (!colour || (f[5] != "0" && f[5] != "1")) return std::nullopt;
  r.colour = static_cast<uint8_t>(*colour);
  r.centred = f[5] == "1";
  r.board = f[6];
  r.author = f[7];
  r.text = f[8];
  // The id is checked for its form but not worked out again from the other fields.
  if (!HistoryRecordFault(r).empty()) return std::nullopt;
  return r;
}

std::string HistoryHeader() {
  return "#ZoRpY/*/oNE history, one record a line: id, time (UTC), serial, msgid, colour, "
         "centred, board, author, text, with a TAB between\r\n";
}

std::string HistoryFileBytes(const std::vector<HistoryRecord>& records) {
  std::string bytes = HistoryHeader();
  for (const HistoryRecord& record : records) bytes += HistoryLine(record);
  return bytes;
}

std::string HistoryTimeText(int64_t utc_seconds) {
  using namespace std::chrono;
  sys_seconds t{seconds(utc_seconds)};
  // Rounding down to the day leaves a remainder of 0 to 86399 seconds, which splits into hours,
  // minutes and seconds.
  sys_days date = floor<days>(t);
  year_month_day ymd(date);
  hh_mm_ss<seconds> hms(t - date);
  // Gives two digits for 0 to 99 and no more, so the year goes through it in halves: 2026 becomes
  // "20" and "26".
  auto two = [](int64_t n) { return std::string{char('0' + n / 10), char('0' + n % 10)}; };
  int year = static_cast<int>(ymd.year());
  return two(year / 100) + two(year % 100) + "-" + two(unsigned(ymd.month())) + "-" +
         two(unsigned(ymd.day())) + "T" + two(hms.hours().count()) + ":" +
         two(hms.minutes().count()) + ":" + two(hms.seconds().count()) + "Z";
}

std::optional<int64_t> ParseHistoryTime(std::string_view text) {
  // 2026-12-22T21:15:00Z
  if (text.size() != 20 || text[4] != '-' || text[7] != '-' || text[10] != 'T' ||
      text[13] != ':' || text[16] != ':' || text[19] != 'Z')
    return std::nullopt;
  // Gives -1 when a character is not a digit; the range checks below refuse that, as -1 is under
  // each lower bound.
  auto number = [&](size_t at, size_t length) -> int {
    int value = 0;
    for (size_t i = at; i < at + length; ++i) {
      if (text[i] < '0' || text[i] > '9') return -1;
      value = value * 10 + (text[i] - '0');
    }
    return value;
  };
  int year = number(0, 4), month = number(5, 2), day = number(8, 2);
  int hour = number(11, 2), minute = number(14, 2), second = number(17, 2);
  if (year < 1970 || hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 ||
      second > 59)
    return std::nullopt;
  using namespace std::chrono;
  year_month_day ymd{std::chrono::year(year), std::chrono::month(static_cast<unsigned>(month)),
                     std::chrono::day(static_cast<unsigned>(day))};
  // `ok` refuses days the month does not have, such as 30 February, or 29 February outside a leap
  // year. The tests for less than 1 come first, as a -1 does not survive the cast to unsigned as
  // itself.
  if (month < 1 || day < 1 || !ymd.ok()) return std::nullopt;
  sys_seconds t = sys_days(ymd) + hours(hour) + minutes(minute) + seconds(second);
  return t.time_since_epoch().count();
}

uint64_t Fnv1a(std::string_view bytes, uint64_t hash) {
  for (char c : bytes) {
    // The cast keeps a byte from 128 up from being sign-extended, which would flip the upper bits
    // of the hash and make ids differ between platforms.
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3ull;
  }
  return hash;
}

// The id rests on the exact text hashed here: the word before the serial or msgid, the order of
// the fields and the TABs between them. Changing any of it gives the same one-liner a new id, and
// AppendHistoryLineOnce would no longer see that it is already there. Colour and centring are not
// part of it.
std::string HistoryRecordId(const HistoryRecord& r) {
  std::string identity = r.imported() ? "msgid " + r.msgid : "serial " + HexText(r.serial, 8);
  // Kept in a named string because the loop below holds a view of it.
  const std::string time = HistoryTimeText(r.time);
  for (std::string_view field : {std::string_view(time), std::string_view(r.board),
                                 std::string_view(r.author), std::string_view(r.text)})
    (identity += kTab) += field;
  return HexText(Fnv1a(identity), 16);
}

// The picker's empty entry is known by its AnsiColour, so it is looked for first; otherwise the
// number is the entry's TextColour.
uint8_t ColourEntryOf(const OneLinerEntry& entry) {
  for (const ColourChoice& choice : ColourChoices) {
    if (choice.entry.empty() && choice.AnsiColour == entry.AnsiColour) return 0;
  }
  return entry.TextColour;
}

// IsOnTheWall compares the bytes made from this entry with the wall's file, so a difference from
// what a save fills in would make the wall's own one-liner look like another.
OneLinerEntry EntryOfRecord(const HistoryRecord& record) {
  OneLinerEntry entry;
  entry.Author = record.author;
  entry.Text = record.text;
  entry.Centred = record.centred;
  PickedColour colour = ColourOfNumber(record.colour);
  entry.TextColour = colour.TextColour;
  entry.AnsiColour = std::move(colour.AnsiColour);
  return entry;
}

HistoryRecord RecordOfSave(const OneLinerEntry& entry, std::string_view board,
                           int64_t utc_seconds, uint32_t serial) {
  HistoryRecord record;
  record.time = utc_seconds;
  record.serial = serial;
  record.colour = ColourEntryOf(entry);
  record.centred = entry.Centred;
  // The fields hold no control bytes; the door's own never do.
  auto clean = [](std::string_view text) {
    std::string kept;
    // The cut to 78 comes before control bytes are dropped, so a field that held some ends up
    // shorter than the limit.
    for (char c : text.substr(0, kMaxHistoryField))
      if (!IsControl(c)) kept += c;
    return kept;
  };
  record.board = clean(board);
  record.author = clean(entry.Author);
  record.text = clean(entry.Text);
  // Comes last, since it hashes the cleaned fields and the serial set above.
  record.id = HistoryRecordId(record);
  return record;
}

uint32_t NextSerial(int64_t utc_seconds, uint32_t last) {
  // Worked out in 64 bits so that `last` + 1 cannot wrap to 0. With `last` 1000, a save at second
  // 1000 gets 1001, and one at 2000 gets 2000.
  int64_t next = std::max<int64_t>(utc_seconds, int64_t{last} + 1);
  // The lower bound keeps out 0, which would mark the record as imported.
  return static_cast<uint32_t>(std::clamp<int64_t>(next, 1, UINT32_MAX));
}

// Blocks are read from the end towards the start and each is cut at its LFs, last first. A line
// that crosses blocks is gathered in `carry`, its later part first. `faults` must not be null, and
// its counts are added to, not reset. `whole` stays false when `visit` stops the reading or the
// scan limit is reached before the start.
int ReadHistoryBackward(File& file, int64_t scan_bytes,
                        const std::function<bool(HistoryRecord&&)>& visit,
                        HistoryFaults* faults) {
  int64_t size = 0;
  if (int error = file.Size(&size)) return error;
  int64_t at = size;
  int64_t lines_from_end = 0;  // lines seen, the last one counted as 1
  std::vector<int64_t> bad_from_end;
  // The bytes after the LF seen last: the end of a line whose start is in a
  // block not read yet, dropped once it is too long to be a record.
  std::string carry;
  bool too_long = false;
  bool torn = true;  // the line after the file's last LF, which has no end
  // One line, without its LF; false when `visit` wants no more.
  auto take = [&](std::string_view line) {
    bool was_torn = torn;
    torn = false;
    if (was_torn && line.empty() && !too_long) return true;  // the file ends with a line end
    ++lines_from_end;
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (!was_torn && !too_long && (line.empty() || line.starts_with('#'))) return true;
    std::optional<HistoryRecord> record;
    // A torn line is not even tried: one cut inside its text could still parse, with part of the
    // text gone.
    if (!was_torn && !too_long) record = ParseHistoryLine(line);
    if (!record) {
      ++faults->bad_lines;
      if (bad_from_end.size() < kNamedBadLines) bad_from_end.push_back(lines_from_end);
      return true;
    }
    return visit(std::move(*record));
  };
  std::string block;
  // The limit is tested before a block, not within it, so a limit of kBlock reads one block at
  // most.
  while (at > 0 && size - at < scan_bytes) {
    int64_t length = std::min<int64_t>(at, static_cast<int64_t>(kBlock));
    at -= length;
    block.resize(static_cast<size_t>(length));
    if (int error = file.Seek(at)) return error;
    for (size_t done = 0; done < block.size();) {
      size_t got = 0;
      // A read may give fewer bytes than asked for, so it is repeated until the block is full.
      if (int error = file.Read(block.data() + done, block.size() - done, &got)) return error;
      if (got == 0) return EIO;  // the file was cut short while it was read
      done += got;
    }
    std::string_view bytes(block);
    for (size_t lf; (lf = bytes.rfind('\n')) != std::string_view::npos;
         bytes = bytes.substr(0, lf)) {
      std::string_view tail = bytes.substr(lf + 1);
      if (!too_long && tail.size() + carry.size() > kMaxHistoryLine) too_long = true;
      bool more;
      // A line wholly inside the block is passed on without a copy; the record made from it owns
      // its strings, so the block can be used again.
      if (too_long || carry.empty()) {
        more = take(too_long ? std::string_view() : tail);
      } else {
        // Reading runs backward, so the part found now goes in front of what was kept.
        carry.insert(0, tail);
        more = take(carry);
      }
      carry.clear();
      // Cleared after `take`, which still needs it for the line just ended.
      too_long = false;
      if (!more) return 0;
    }
    if (!too_long && bytes.size() + carry.size() > kMaxHistoryLine) {
      too_long = true;
      carry.clear();
    }
    if (!too_long) carry.insert(0, bytes);
  }
  // The scan limit ended the reading inside the file; what `carry` holds may be part of a line, so
  // it is not judged.
  if (at > 0) return 0;
  // The file's first line has no LF before it.
  if (!take(carry)) return 0;
  faults->whole = true;
  for (int64_t from_end : bad_from_end)
    faults->bad_line_numbers.push_back(lines_from_end - from_end + 1);
  std::sort(faults->bad_line_numbers.begin(), faults->bad_line_numbers.end());
  return 0;
}

int ReadLastHistory(Files& files, size_t count, int64_t scan_bytes,
                    std::vector<HistoryRecord>* records, HistoryFaults* faults) {
  records->clear();
  HistoryFaults ignored;
  if (!faults) faults = &ignored;
  std::unique_ptr<File> file;
  if (int error = files.Open(kHistoryName, OpenMode::kRead, &file)) return error;
  // Tested after the open, so a missing file still gives ENOENT when no records are asked for.
  if (count == 0) return 0;
  return ReadHistoryBackward(
      *file, scan_bytes,
      [&](HistoryRecord&& record) {
        records->push_back(std::move(record));
        // Stops as soon as the last wanted record is in, without looking for another.
        return records->size() < count;
      },
      faults);
}

int ReadKeptHistory(Files& files, std::vector<HistoryRecord>* records, HistoryFaults* faults) {
  records->clear();
  HistoryFaults ignored;
  if (!faults) faults = &ignored;
  std::unique_ptr<File> file;
  int error = files.Open(kHistoryName, OpenMode::kRead, &file);
  if (error == ENOENT) return 0;
  if (error != 0) return error;
  // The comment line takes part of the room, as the rewritten file starts with it.
  int64_t kept = static_cast<int64_t>(HistoryHeader().size());
  error = ReadHistoryBackward(
      *file, kHistoryScanBytes,
      [&](HistoryRecord&& record) {
        kept += static_cast<int64_t>(HistoryLine(record).size());
        // The first record that does not fit ends the reading, even if an older, shorter one would
        // fit, so the kept records leave no gap among the good ones.
        if (kept > kHistoryKeptBytes) return false;
        records->push_back(std::move(record));
        return true;
      },
      faults);
  // They were gathered newest first; the file wants the oldest first.
  std::reverse(records->begin(), records->end());
  return error;
}

int AppendHistoryLineOnce(Directory& directory, std::string_view name, std::string_view line,
                          HistoryAppend* append) {
  HistoryAppend ignored;
  if (!append) append = &ignored;
  *append = HistoryAppend();
  std::string_view bare = line;
  if (bare.ends_with("\r\n")) bare.remove_suffix(2);
  std::optional<HistoryRecord> record = ParseHistoryLine(bare);
  // The second test requires the CR LF to have been there. Returning here leaves `writing` false,
  // so an undo does nothing.
  if (!record || bare.size() + 2 != line.size()) return 0;
  std::unique_ptr<File> file;
  int64_t size = 0;
  bool ended = true;
  int error = directory.Open(name, OpenMode::kRead, &file);
  if (error == 0) {
    if ((error = file->Size(&size))) return error;
    if (size > 0) {
      char last = 0;
      size_t got = 0;
      if ((error = file->Seek(size - 1)) || (error = file->Read(&last, 1, &got))) return error;
      // An empty file skips this and counts as ended, since it has no line to end.
      ended = got == 1 && last == '\n';
    }
    bool held = false;
    HistoryFaults faults;
    error = ReadHistoryBackward(
        *file, static_cast<int64_t>(kBlock),
        [&](HistoryRecord&& newest) {
          // Returning false after one record limits the comparison to the newest good one; a torn
          // or bad line after it is passed over.
          held = newest.id == record->id;
          return false;
        },
        &faults);
    if (error != 0) return error;
    if (held) return 0;
    file->Close();
  } else if (error != ENOENT) {
    return error;
  }
  // Without the added line end, the new record would run on from the torn line and both would be
  // lost as one bad line.
  std::string bytes = size == 0 ? HistoryHeader() : ended ? "" : "\r\n";
  bytes += line;
  // `error` still holds the result of the first open, 0 or ENOENT, so this must come before the
  // next open replaces it.
  append->existed = error == 0;
  append->size = size;
  if ((error = directory.Open(name, OpenMode::kCreateAppend, &file))) return error;
  // Set before the write, since a write that fails may have left part of the line behind.
  append->writing = true;
  error = file->Write(bytes);
  if (error == 0) error = file->Sync();
  // Closed even after a failure, whose errno is then the one returned.
  int closed = file->Close();
  return error != 0 ? error : closed;
}

int UndoHistoryAppend(Directory& directory, std::string_view name, const HistoryAppend& append) {
  if (!append.writing) return 0;
  // The append made the file, so taking it back means removing it.
  if (!append.existed) return directory.Remove(name);
  std::unique_ptr<File> previous;
  if (int error = directory.Open(name, OpenMode::kRead, &previous)) return error;
  std::string temp;
  std::unique_ptr<File> copy;
  if (int error = directory.CreateTemp(name, &temp, &copy)) return error;
  int error = 0;
  char buffer[16 * 1024];
  for (int64_t left = append.size; left > 0 && error == 0;) {
    size_t got = 0;
    error = previous->Read(buffer, static_cast<size_t>(std::min<int64_t>(left, sizeof buffer)),
                           &got);
    // The file is now shorter than it was before the append, so its old contents cannot be
    // restored in full.
    if (error == 0 && got == 0) error = EIO;
    if (error == 0) error = copy->Write(std::string_view(buffer, got));
    left -= static_cast<int64_t>(got);
  }
  // Synced and closed before the rename, so that a copy not fully written never takes the
  // history's name.
  if (error == 0) error = copy->Sync();
  int closed = copy->Close();
  if (error == 0) error = closed;
  if (error == 0) error = directory.Rename(temp, name);
  // After any failure the history keeps its name and contents, and the unfinished copy is removed.
  if (error != 0) directory.Remove(temp);
  return error;
}

int IsOnTheWall(Files& files, const HistoryRecord& record, bool* on_wall) {
  *on_wall = false;
  std::unique_ptr<File> file;
  int error = files.Open(kDatName, OpenMode::kRead, &file);
  if (error == ENOENT) return 0;
  if (error != 0) return error;
  std::string expected = DatFileBytes(EntryOfRecord(record));
  // One byte more than a match needs, so that a longer file does not match.
  std::string dat(expected.size() + 1, '\0');
  size_t done = 0;
  for (size_t got = 0; done < dat.size(); done += got) {
    if ((error = file->Read(dat.data() + done, dat.size() - done, &got))) return error;
    // End of file. The resize below then drops the unread zero bytes, so a shorter file is
    // compared at its true length.
    if (got == 0) break;
  }
  dat.resize(done);
  *on_wall = dat == expected;
  return 0;
}

}  // namespace zorpy
