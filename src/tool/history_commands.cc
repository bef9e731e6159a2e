/*
 * Lists the wall's history as text or JSON and carries out the delete and restore commands. A
 * listing takes records one at a time from ReadHistoryBackward and appends each straight to the
 * caller's string, so a limit can stop the read early. Both forms convert the stored fields to
 * UTF-8 through the same helper, and the JSON form adds its escaping on top. Delete and restore
 * leave the change itself to the history code, then add the activity log entry and the printed
 * result.
 */
#include "tool/history_commands.h"

#include <cerrno>
#include <string_view>

#include "door/activity_log.h"
#include "host/cp437.h"
#include "io/file_failure.h"
#include "io/text.h"
#include "wall/history_changes.h"

namespace zorpy {

namespace {

// A field in UTF-8, each byte as the glyph the door shows for it.
std::string Utf8(std::string_view cp437) {
  std::string text;
  // The cast matters where char is signed: byte 0x82 would otherwise reach the glyph lookup as a
  // negative number. As 130 it gives é, which is appended as the two bytes c3 a9.
  for (char byte : cp437) AppendUtf8(text, Cp437Glyph(static_cast<uint8_t>(byte)));
  return text;
}

// A JSON string of a field: UTF-8 with the quote and the backslash escaped.
// A record holds no control byte; any other would be escaped too. (A few
// lines here rather than a JSON library for strings this simple.)
std::string JsonString(std::string_view cp437) {
  std::string json = "\"";
  // Escaping after the conversion is sound because every byte of a multi-byte UTF-8 sequence is
  // 0x80 or above, so none can match a quote, a backslash or a control byte.
  for (char c : Utf8(cp437)) {
    if (c == '"' || c == '\\') {
      (json += '\\') += c;
    } else if (static_cast<unsigned char>(c) < 32) {
      static constexpr char kHex[] = "0123456789abcdef";
      json += "\\u00";
      json += kHex[(c >> 4) & 15];
      json += kHex[c & 15];
    } else {
      json += c;
    }
  }
  return json + "\"";
}

// The SGR code of a PC colour on black, the bright ones as 90 to 97.
std::string Sgr(uint8_t colour) {
  // The PC numbers blue 1 and red 4 where ANSI has them the other way round, and likewise cyan and
  // yellow. Colour 12 has low bits 4, which map to 1, and being bright it becomes 90 + 1 = 91.
  static constexpr int kAnsiOfPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return "\x1b[" + DecimalText((colour >= 8 ? 90 : 30) + kAnsiOfPc[colour & 7]) + "m";
}

// "* 0123456789abcdef 2026-12-22T21:15:00Z Jane Doe (The Demo Board): text",
// the star for the one on the wall.
std::string RecordLine(const HistoryRecord& record, bool on_wall, bool colours) {
  std::string line = on_wall ? "* " : "  ";
  line += record.id + " " + HistoryTimeText(record.time) + " " + Utf8(record.author);
  if (!record.board.empty()) line += " (" + Utf8(record.board) + ")";
  line += ": ";
  std::string text = Utf8(record.text);
  // The reset at the end keeps the colour from running on into the next line.
  if (colours) text = Sgr(EntryOfRecord(record).TextColour) + text + "\x1b[0m";
  return line + text + "\n";
}

}  // namespace

// The log is opened before the history is touched, and both returns close it. An id given in part
// works only while a single record matches it.
int DeleteOrRestore(Layer& io, const WallToolCommand& command, std::string* out) {
  bool deleting = command.kind == WallToolCommand::kDelete;
  ActivityLog log(io);
  log.Open();
  HistoryLookup done =
      deleting ? DeleteHistoryRecord(io, command.id) : RestoreHistoryRecord(io, command.id);
  if (done.found != HistoryLookup::kFound) {
    io.env.console->Report(done.found == HistoryLookup::kSeveral
                               ? "more than one record's id starts with " + command.id
                               : "no record's id is or starts with " + command.id);
    log.Close();
    return 2;
  }
  const HistoryRecord& record = done.record;
  // The log and the output name record.id, the full id, since command.id may be just its
  // beginning.
  log.Append(log.TimeText() + " - The Sysop " + (deleting ? "Deleted" : "Restored") +
             " the ZoRpY/*/oNE liNEr " + record.id + " with zorpy-wall..");
  log.Append(kLogRule);
  log.Close();
  *out += std::string(deleting ? "deleted " : "restored ") + record.id + " " +
          Utf8(record.author) + ": " + Utf8(record.text) + "\n";
  if (deleting && done.was_on_wall)
    *out += done.wall_emptied ? "the wall is empty now\n"
                              : "the wall shows the one before it again\n";
  return 0;
}

// An imported record has a msgid and a null serial, a local one the reverse. The serial goes out
// as a string of eight hex digits, so 1 becomes "00000001".
std::string HistoryRecordJson(const HistoryRecord& record, bool on_wall) {
  std::string json = "{\"id\":" + JsonString(record.id);
  json += ",\"time\":" + JsonString(HistoryTimeText(record.time));
  json += ",\"author\":" + JsonString(record.author);
  json += ",\"board\":" + JsonString(record.board);
  json += ",\"text\":" + JsonString(record.text);
  json += ",\"colour\":" + DecimalText(record.colour);
  json += std::string(",\"centred\":") + (record.centred ? "true" : "false");
  json += std::string(",\"imported\":") + (record.imported() ? "true" : "false");
  json += ",\"serial\":" + (record.imported() ? "null" : JsonString(HexText(record.serial, 8)));
  json += ",\"msgid\":" + (record.imported() ? JsonString(record.msgid) : "null");
  json += std::string(",\"on_wall\":") + (on_wall ? "true" : "false");
  return json + "}";
}

void PrintHistory(Layer& io, const WallToolCommand& command, bool colours, std::string* out) {
  std::unique_ptr<File> file;
  // A missing history file is an ordinary empty list; any other error in opening it ends the run.
  int error = io.env.files->Open(kHistoryName, OpenMode::kRead, &file);
  if (error == ENOENT) {
    *out += command.json ? "[]\n" : "no history\n";
    return;
  }
  if (error != 0) FailFileOperation(io, kHistoryName, FileOp::kOpen, error);
  HistoryFaults faults;
  size_t printed = 0;
  // Zero or a negative count means no limit.
  size_t wanted = command.last > 0 ? static_cast<size_t>(command.last) : SIZE_MAX;
  if (command.json) *out += "[";
  error = ReadHistoryBackward(
      *file, INT64_MAX,
      [&](HistoryRecord&& record) {
        bool on_wall = false;
        // Just the newest record is compared with the wall, so the wall's file is consulted once
        // at most and older records are never starred.
        if (printed == 0) {
          if (int failed = IsOnTheWall(*io.env.files, record, &on_wall))
            FailFileOperation(io, kDatName, FileOp::kRead, failed);
        }
        if (command.json) {
          *out += (printed == 0 ? "\n" : ",\n") + HistoryRecordJson(record, on_wall);
        } else {
          *out += RecordLine(record, on_wall, colours);
        }
        // Returning false stops the reading. With a limit of 1 the first record makes this 1 < 1,
        // so nothing older is read.
        return ++printed < wanted;
      },
      &faults);
  if (error != 0) FailFileOperation(io, kHistoryName, FileOp::kRead, error);
  // With no records the bracket closes at once, giving the same "[]" as a missing file.
  if (command.json) *out += printed == 0 ? "]\n" : "\n]\n";
  if (faults.bad_lines == 0) return;
  std::string report = std::string(kHistoryName) + ": " + DecimalText(static_cast<int32_t>(faults.bad_lines)) +
                       (faults.bad_lines == 1 ? " bad line" : " bad lines") + " skipped";
  if (!faults.bad_line_numbers.empty()) {
    report += " (line";
    if (faults.bad_line_numbers.size() > 1) report += "s";
    for (size_t i = 0; i < faults.bad_line_numbers.size(); ++i)
      report += (i ? ", " : " ") + DecimalText(static_cast<int32_t>(faults.bad_line_numbers[i]));
    // The list of line numbers can be shorter than the count of bad lines; the dots show that some
    // are not named.
    if (faults.bad_lines > static_cast<int64_t>(faults.bad_line_numbers.size())) report += ", ...";
    report += ")";
  }
  io.env.console->Report(report);
}

}  // namespace zorpy
