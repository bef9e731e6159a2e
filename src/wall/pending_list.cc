/*
 * Turns a save's renames, removals and history append into a short text list and back, and
 * finishes such a list against a directory. The writer and the strict reader share one line
 * format, in which each step carries the file states that held when it was listed. A list goes
 * through three stages: it is read, then compared with the directory, then carried out. The last
 * stage compares no states itself, so it relies on the comparison having succeeded. A list carried
 * out in part can go through the stages again.
 */
#include "wall/pending_list.h"

#include <charconv>
#include <cstddef>

#include "wall/history_file.h"
#include "wall/wall_files.h"

namespace zorpy {

namespace {

// These words are the format on disk, used by both writer and reader; changing one makes lists
// already written unreadable.
constexpr std::string_view kHeader = "zorpy pending list 1";
constexpr std::string_view kEnd = "end";
constexpr std::string_view kRename = "rename";
constexpr std::string_view kRemove = "remove";
constexpr std::string_view kAppend = "append";
constexpr std::string_view kNone = "none";

// Gives at least one part, even for empty text, so callers may use the first without checking.
// Empty parts are kept: "a,,b" gives three, which lets the reader refuse doubled separators by
// count.
std::vector<std::string_view> Split(std::string_view text, char at) {
  std::vector<std::string_view> parts;
  for (;;) {
    size_t end = text.find(at);
    parts.push_back(text.substr(0, end));
    if (end == std::string_view::npos) return parts;
    text.remove_prefix(end + 1);
  }
}

// A name as the system log may show it: printable ASCII, and not too long.
std::string Shown(std::string_view name) {
  constexpr size_t kMost = 40;
  std::string shown;
  // Bytes above ASCII become '?' whether char is signed or not: they fail one comparison or the
  // other.
  for (char c : name.substr(0, kMost)) shown += c >= ' ' && c <= '~' ? c : '?';
  if (name.size() > kMost) shown += "...";
  return "\"" + shown + "\"";
}

// A number as a save writes it: decimal digits, no sign and no leading
// zero, so that one list has one spelling.
template <typename Number>
bool Decimal(std::string_view text, Number* value) {
  // Twenty digits is the length of the largest 64-bit unsigned number; from_chars refuses a value
  // too large for the type. "0" passes, "007" does not.
  if (text.empty() || text.size() > 20 || text.find_first_not_of("0123456789") != text.npos ||
      (text.size() > 1 && text[0] == '0'))
    return false;
  auto [at, ec] = std::from_chars(text.data(), text.data() + text.size(), *value);
  return ec == std::errc() && at == text.data() + text.size();
}

// Reads what StateText writes: "none", or device, inode, size and modification time between
// commas. On failure *state is untouched.
bool ReadState(std::string_view text, FileState* state) {
  if (text == kNone) {
    *state = FileState{};
    return true;
  }
  std::vector<std::string_view> parts = Split(text, ',');
  FileState read;
  read.present = true;
  if (parts.size() != 4 || !Decimal(parts[0], &read.device) || !Decimal(parts[1], &read.inode) ||
      !Decimal(parts[2], &read.size) || !Decimal(parts[3], &read.modified_ns))
    return false;
  *state = read;
  return true;
}

std::string StateText(const FileState& state) {
  if (!state.present) return std::string(kNone);
  return std::to_string(state.device) + "," + std::to_string(state.inode) + "," +
         std::to_string(state.size) + "," + std::to_string(state.modified_ns);
}

constexpr char kHexDigits[] = "0123456789abcdef";

std::string Hex(std::string_view bytes) {
  std::string hex;
  for (char c : bytes) {
    // Where char is signed, a byte from 0x80 up would otherwise give a negative index. CR LF comes
    // out as "0d0a".
    auto byte = static_cast<unsigned char>(c);
    (hex += kHexDigits[byte >> 4]) += kHexDigits[byte & 15];
  }
  return hex;
}

// Lower-case hexadecimal back to its bytes; false for anything else.
bool FromHex(std::string_view hex, std::string* bytes) {
  if (hex.empty() || hex.size() % 2 != 0 || hex.find_first_not_of(kHexDigits) != hex.npos)
    return false;
  bytes->clear();
  for (size_t i = 0; i < hex.size(); i += 2) {
    // The check above leaves only 0-9 and a-f, so two cases are enough: 'c' gives 12.
    auto digit = [](char c) { return c <= '9' ? c - '0' : c - 'a' + 10; };
    bytes->push_back(static_cast<char>(digit(hex[i]) << 4 | digit(hex[i + 1])));
  }
  return true;
}

bool Fail(std::string* why, std::string text) {
  *why = std::move(text);
  return false;
}

// Whether what `name` is now is a regular file in `state`.
bool Is(const FileInfo& info, const FileState& state) {
  // The kind is compared apart from the state because StateOf marks anything not missing as
  // present, regular file or not.
  if (!state.present) return info.kind == FileInfo::Kind::kMissing;
  return info.kind == FileInfo::Kind::kRegular && StateOf(info) == state;
}

}  // namespace

FileState StateOf(const FileInfo& info) {
  if (info.kind == FileInfo::Kind::kMissing) return FileState{};
  return FileState{true, info.device, info.inode, info.size, info.modified_ns};
}

// Fields are parted by single spaces and names are not escaped, so a name must hold no space or
// LF.
std::string PendingListText(const std::vector<PendingStep>& steps) {
  std::string text = std::string(kHeader) + "\n";
  for (const PendingStep& step : steps) {
    if (step.kind == PendingStep::Kind::kRename) {
      text += std::string(kRename) + " " + step.temp + " " + StateText(step.temp_state) + " " +
              step.target + " " + StateText(step.target_state) + "\n";
    } else if (step.kind == PendingStep::Kind::kRemove) {
      text += std::string(kRemove) + " " + step.target + " " + StateText(step.target_state) + "\n";
    } else {
      text += std::string(kAppend) + " " + step.target + " " + StateText(step.target_state) + " " +
              Hex(step.record) + "\n";
    }
  }
  return text + std::string(kEnd) + "\n";
}

// All or nothing: *steps is replaced only when the whole list is accepted, and *why is set only on
// refusal.
bool ReadPendingList(std::string_view bytes, std::vector<PendingStep>* steps, std::string* why) {
  if (bytes.size() > kMostPendingBytes) return Fail(why, "longer than a list");
  std::vector<std::string_view> lines = Split(bytes, '\n');
  if (lines.front() != kHeader) return Fail(why, "not a list a save writes");
  // Split leaves what follows the last LF: nothing, in a whole list.
  if (lines.size() < 3 || lines.back() != "" || lines[lines.size() - 2] != kEnd)
    return Fail(why, "cut short before its end");
  std::vector<PendingStep> read;
  // Skips the header in front and the end word and empty piece behind. A list with one step splits
  // into four pieces, so only i = 1 runs.
  for (size_t i = 1; i + 2 < lines.size(); ++i) {
    std::vector<std::string_view> fields = Split(lines[i], ' ');
    PendingStep step;
    std::string_view target;
    if (fields[0] == kRename && fields.size() == 5) {
      step.kind = PendingStep::Kind::kRename;
      target = fields[3];
      if (!IsWallFileName(target)) return Fail(why, "it names " + Shown(target));
      if (!IsTempName(fields[1], target)) return Fail(why, "it names " + Shown(fields[1]));
      step.temp = fields[1];
      // A temporary file must have a state: with "none", a missing temporary file and a missing
      // target would pass for a finished rename.
      if (!ReadState(fields[2], &step.temp_state) || !step.temp_state.present ||
          !ReadState(fields[4], &step.target_state))
        return Fail(why, "a step it cannot read");
    } else if (fields[0] == kRemove && fields.size() == 3) {
      step.kind = PendingStep::Kind::kRemove;
      target = fields[1];
      if (!IsWallFileName(target)) return Fail(why, "it names " + Shown(target));
      if (!ReadState(fields[2], &step.target_state)) return Fail(why, "a step it cannot read");
    } else if (fields[0] == kAppend && fields.size() == 4) {
      step.kind = PendingStep::Kind::kAppend;
      target = fields[1];
      if (!SameNameIgnoringCase(target, kHistoryName))
        return Fail(why, "it appends to " + Shown(target));
      if (!ReadState(fields[2], &step.target_state)) return Fail(why, "a step it cannot read");
      // Two digits stand for one byte, so the length is bounded before decoding. The CR LF test
      // comes before the parse, as it keeps size() - 2 from wrapping round.
      if (fields[3].size() > 2 * kMaxHistoryLine || !FromHex(fields[3], &step.record) ||
          !step.record.ends_with("\r\n") ||
          !ParseHistoryLine(std::string_view(step.record).substr(0, step.record.size() - 2)))
        return Fail(why, "a record it cannot read");
    } else {
      return Fail(why, "a step it cannot read");
    }
    // Each step's state is compared with the directory before any step runs, so a second step on
    // the same file could not be judged by it.
    for (const PendingStep& earlier : read) {
      if (SameNameIgnoringCase(earlier.target, target)) return Fail(why, "a file named twice");
    }
    step.target = target;
    read.push_back(std::move(step));
  }
  if (read.empty()) return Fail(why, "no step");
  *steps = std::move(read);
  return true;
}

// Changes nothing in the directory. Each step may be either still to do or already done, so a list
// interrupted between steps still holds; the first step that fits neither ends the check.
bool PendingListHolds(Directory& directory, const std::vector<PendingStep>& steps,
                      std::string* why) {
  for (const PendingStep& step : steps) {
    FileInfo target;
    if (int error = directory.Info(step.target, &target))
      return Fail(why, Shown(step.target) + " cannot be looked at (errno " +
                           std::to_string(error) + ")");
    bool holds = false;
    if (step.kind == PendingStep::Kind::kRename) {
      FileInfo temp;
      if (int error = directory.Info(step.temp, &temp))
        return Fail(why, Shown(step.temp) + " cannot be looked at (errno " +
                             std::to_string(error) + ")");
      // A rename keeps the file's inode, size and modification time, so a finished one shows as
      // the target having the temporary file's state.
      holds = temp.kind == FileInfo::Kind::kMissing
                  ? Is(target, step.temp_state)  // renamed already
                  : Is(temp, step.temp_state) && temp.links == 1 && Is(target, step.target_state);
    } else if (step.kind == PendingStep::Kind::kRemove) {
      holds = target.kind == FileInfo::Kind::kMissing || Is(target, step.target_state);
    } else {
      // Appended to already, the same file is longer; a history made by
      // the append is a new file of one name.
      const FileState& was = step.target_state;
      // With a recorded size of 100, the same inode at 150 holds, but at 100 with another
      // modification time, or under another inode, it does not.
      holds = Is(target, was) ||
              (target.kind == FileInfo::Kind::kRegular && target.links == 1 &&
               (was.present ? target.device == was.device && target.inode == was.inode &&
                                  target.size > was.size
                            : true));
    }
    if (!holds) return Fail(why, Shown(step.target) + " is not as the list expects");
  }
  return true;
}

// Call only after PendingListHolds has accepted the same steps.
void CarryOutPendingList(Directory& directory, const std::vector<PendingStep>& steps) {
  for (const PendingStep& step : steps) {
    if (step.kind == PendingStep::Kind::kRename) {
      FileInfo temp;
      // A missing temporary file means the rename was done earlier, so the step is passed over and
      // the rest still run.
      if (directory.Info(step.temp, &temp) == 0 && temp.kind != FileInfo::Kind::kMissing)
        directory.Rename(step.temp, step.target);
    } else if (step.kind == PendingStep::Kind::kRemove) {
      directory.Remove(step.target);
    } else {
      AppendHistoryLineOnce(directory, step.target, step.record);
    }
  }
  // Comes once, after the last step, to cover all the changes of names together.
  directory.Sync();
}

}  // namespace zorpy
