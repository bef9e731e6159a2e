#include "launcher/board_drop_file.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "host/files.h"

namespace zorpy {

namespace {

constexpr char kDosEndOfFile = 0x1A;

// What the lines of each format hold, for the messages; "" where a line is
// one the launcher does not use.
constexpr std::string_view kDorinfoFields[] = {
    "the board's name",        "the sysop's first name", "the sysop's last name",
    "the comm port",           "the line rate",          "the network type",
    "the caller's first name", "the caller's last name", "the caller's location",
    "the graphics mode",       "the security level",     "the minutes left"};
constexpr std::string_view kDoor32Fields[] = {
    "the comm type",     "the comm handle",      "the line rate",     "the board's software",
    "the user's record", "the user's real name", "the user's handle", "the security level",
    "the minutes left",  "the emulation",        "the node number"};

std::string_view DoorSysField(size_t line) {
  switch (line) {
    case 1:
      return "the comm port";
    case 2:
      return "the line rate";
    case 5:
      return "the locked rate";
    case 10:
      return "the user's full name";
    case 11:
      return "the user's location";
    case 15:
      return "the security level";
    case 19:
      return "the minutes left";
    case 20:
      return "the graphics mode";
    case 35:
      return "the sysop's name";
    case 36:
      return "the user's alias";
    default:
      return "";
  }
}

// How many lines a format has at most (the rest of a file is not read) and
// how many it must have for the fields the door needs.
struct Shape {
  size_t most;
  size_t least;
};

Shape ShapeOf(DropFormat format) {
  switch (format) {
    case DropFormat::kDorinfo:
      return {12, 12};
    case DropFormat::kDoor32Sys:
      return {11, 10};  // line 11, the node, is not used
    case DropFormat::kDoorSys:
      return {52, 20};
  }
  return {0, 0};
}

std::string Describe(DropFormat format, size_t line) {
  std::string_view field;
  if (format == DropFormat::kDorinfo && line <= std::size(kDorinfoFields)) {
    field = kDorinfoFields[line - 1];
  } else if (format == DropFormat::kDoor32Sys && line <= std::size(kDoor32Fields)) {
    field = kDoor32Fields[line - 1];
  } else if (format == DropFormat::kDoorSys) {
    field = DoorSysField(line);
  }
  std::string text = "line " + std::to_string(line);
  if (!field.empty()) (text += " (") += std::string(field) += ")";
  return text;
}

bool Blank(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c == ' '; });
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// A whole number of 32 bits, spaces around it allowed: "-1", "57600".
std::optional<long> Number(std::string_view text) {
  text = Trim(text);
  bool negative = !text.empty() && text.front() == '-';
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) text.remove_prefix(1);
  if (text.empty() || text.size() > 10) return std::nullopt;
  long value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  value = negative ? -value : value;
  if (value > INT32_MAX || value < INT32_MIN) return std::nullopt;
  return value;
}

// "COM1:" (DOOR.SYS) or "COM1": the port's number.
std::optional<long> ComPort(std::string_view text) {
  text = Trim(text);
  if (text.size() < 4 || !SameNameIgnoringCase(text.substr(0, 3), "com")) return std::nullopt;
  text.remove_prefix(3);
  if (text.back() == ':') text.remove_suffix(1);
  if (text.empty() || text.front() == '-' || text.front() == '+') return std::nullopt;
  return Number(text);
}

// The lines of a file, checked as they are split.
struct Lines {
  std::vector<std::string> lines;
  std::string error;
};

// Splits `bytes` into at most `shape.most` lines, each ended by LF (a CR
// before it dropped); a DOS end-of-file byte ends the file, and a last line
// that runs to the end of the file counts as whole (some boards write none
// after it; a file cut short is told by the lines it lacks). Every line read
// must be short enough and free of control bytes, and there must be
// `shape.least` of them.
Lines SplitLines(DropFormat format, std::string_view bytes) {
  Shape shape = ShapeOf(format);
  Lines result;
  std::string line;  // the bytes of a line with no line end yet
  for (char c : bytes) {
    if (result.lines.size() == shape.most || c == kDosEndOfFile) break;
    size_t number = result.lines.size() + 1;
    if (c == '\n') {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      result.lines.push_back(std::move(line));
      line.clear();
      continue;
    }
    // A CR is a control byte anywhere but before the LF, where it is held
    // back: it stays one byte past the longest line at most.
    uint8_t byte = static_cast<uint8_t>(c);
    if ((!line.empty() && line.back() == '\r') || (byte < 32 && c != '\r') || byte == 127) {
      result.error = Describe(format, number) + " holds control bytes";
      return result;
    }
    if (c != '\r' && line.size() == kLongestDropLine) {
      result.error = Describe(format, number) + " is longer than " +
                     std::to_string(kLongestDropLine) + " characters";
      return result;
    }
    line += c;
  }
  if (!line.empty() && result.lines.size() < shape.most) {
    if (line.back() == '\r') line.pop_back();
    result.lines.push_back(std::move(line));
  }
  if (result.lines.size() < shape.least) {
    if (result.lines.empty()) {
      result.error = "empty";
    } else {
      result.error = "only " + std::to_string(result.lines.size()) + " lines, where a " +
                     std::string(FormatName(format)) + " needs " + std::to_string(shape.least);
    }
  }
  return result;
}

// The format told by a file's first line, for a name that says none:
// DOOR32.SYS opens with its comm type, DOOR.SYS with "COMn:", DORINFO with
// the board's name.
DropFormat FormatByContent(std::string_view bytes) {
  std::string_view first = bytes.substr(0, bytes.find('\n'));
  if (!first.empty() && first.back() == '\r') first.remove_suffix(1);
  std::string_view trimmed = Trim(first);
  if (trimmed == "0" || trimmed == "1" || trimmed == "2") return DropFormat::kDoor32Sys;
  if (trimmed.ends_with(':') && ComPort(trimmed)) return DropFormat::kDoorSys;
  return DropFormat::kDorinfo;
}

// A whole name as the door's first and last name lines: split at its first
// space, which the door puts back when it joins them.
void SplitName(std::string_view name, std::string* first, std::string* last) {
  size_t space = name.find(' ');
  *first = std::string(name.substr(0, space));
  *last = space == std::string_view::npos ? "" : std::string(name.substr(space + 1));
}

// The DORINFO graphics line for DOOR32.SYS's emulation: RIP and MaxGfx
// terminals speak ANSI; an unknown one is taken as plain (with a caller on
// the line the door tests the terminal anyway).
int GraphicsForEmulation(long emulation) {
  switch (emulation) {
    case 1:
    case 3:
    case 4:
      return 1;
    case 2:
      return 2;
    default:
      return 0;
  }
}

// A line that must hold a number; the error names it otherwise.
struct Numbers {
  DropFormat format;
  const std::vector<std::string>& lines;
  std::string error;

  long Get(size_t line, long least = INT32_MIN) {
    if (!error.empty()) return 0;
    std::optional<long> value = Number(lines[line - 1]);
    if (!value || *value < least) {
      error = Describe(format, line) + " is not a number" + (least == 0 ? " of 0 or more" : "");
      return 0;
    }
    return *value;
  }
};

DropReading Refused(std::string error) { return {std::nullopt, std::move(error)}; }

DropReading FromDorinfo(const std::vector<std::string>& lines) {
  DropCall call;
  call.format = DropFormat::kDorinfo;
  std::copy(lines.begin(), lines.begin() + 12, call.dorinfo.begin());
  if (Blank(lines[6])) return Refused(Describe(DropFormat::kDorinfo, 7) + " is empty");
  return {call, ""};
}

DropReading FromDoor32(const std::vector<std::string>& lines) {
  const DropFormat format = DropFormat::kDoor32Sys;
  std::string_view comm_line = Trim(lines[0]);
  if (comm_line != "0" && comm_line != "1" && comm_line != "2")
    return Refused(Describe(format, 1) + " is not 0 (local), 1 (serial) or 2 (telnet)");
  Numbers numbers{format, lines, ""};
  long handle = numbers.Get(2);
  long rate = numbers.Get(3, 0);
  long security = numbers.Get(8);
  long minutes = numbers.Get(9);
  long emulation = numbers.Get(10);
  if (!numbers.error.empty()) return Refused(numbers.error);
  // The handle, the name the board shows other callers, before the real one.
  std::string_view name = !Blank(lines[6]) ? lines[6] : lines[5];
  if (Blank(name)) return Refused("lines 6 and 7 (the user's names) are empty");

  DropCall call;
  call.format = format;
  bool local = comm_line == "0";
  std::array<std::string, 12>& out = call.dorinfo;
  out[0] = lines[3];
  // No sysop's name in this format: the two lines stay empty.
  out[3] = local ? "COM0" : "COM1";
  out[4] = std::to_string(local ? 0 : rate > 0 ? rate : kRemoteRateWhenNone);
  out[5] = "0";
  SplitName(name, &out[6], &out[7]);
  // No location either.
  out[9] = std::to_string(GraphicsForEmulation(emulation));
  out[10] = std::to_string(security);
  out[11] = std::to_string(minutes);
  if (comm_line == "2") call.socket_handle = handle;
  return {call, ""};
}

DropReading FromDoorSys(const std::vector<std::string>& lines) {
  const DropFormat format = DropFormat::kDoorSys;
  std::optional<long> port = ComPort(lines[0]);
  if (!port || *port < 0) return Refused(Describe(format, 1) + " is not COMn:");
  Numbers numbers{format, lines, ""};
  long rate = numbers.Get(2, 0);
  long security = numbers.Get(15);
  long minutes = numbers.Get(19);
  if (!numbers.error.empty()) return Refused(numbers.error);
  // The alias, when the file goes that far and has one, before the full name.
  std::string_view name = lines.size() >= 36 && !Blank(lines[35]) ? lines[35] : lines[9];
  if (Blank(name)) return Refused(Describe(format, 10) + " is empty");
  std::string_view graphics = Trim(lines[19]);

  DropCall call;
  call.format = format;
  bool local = *port == 0;
  std::array<std::string, 12>& out = call.dorinfo;
  // No board's name in this format: line 1 stays empty.
  if (lines.size() >= 35) SplitName(lines[34], &out[1], &out[2]);
  out[3] = "COM" + std::to_string(*port);
  long locked = Number(lines[4]).value_or(0);
  out[4] = std::to_string(local ? 0 : rate > 0 ? rate : locked > 0 ? locked : kRemoteRateWhenNone);
  out[5] = "0";
  SplitName(name, &out[6], &out[7]);
  out[8] = lines[10];
  out[9] = SameNameIgnoringCase(graphics, "GR") || SameNameIgnoringCase(graphics, "RIP") ? "1" : "0";
  out[10] = std::to_string(security);
  out[11] = std::to_string(minutes);
  return {call, ""};
}

}  // namespace

std::string_view FormatName(DropFormat format) {
  switch (format) {
    case DropFormat::kDorinfo:
      return "DORINFO1.DEF";
    case DropFormat::kDoorSys:
      return "DOOR.SYS";
    case DropFormat::kDoor32Sys:
      return "DOOR32.SYS";
  }
  return "";
}

std::optional<DropFormat> FormatByName(std::string_view file_name) {
  if (SameNameIgnoringCase(file_name, "DOOR.SYS")) return DropFormat::kDoorSys;
  if (SameNameIgnoringCase(file_name, "DOOR32.SYS")) return DropFormat::kDoor32Sys;
  if (file_name.size() == 12 && SameNameIgnoringCase(file_name.substr(0, 7), "DORINFO") &&
      SameNameIgnoringCase(file_name.substr(8), ".DEF")) {
    char n = file_name[7];
    if ((n >= '0' && n <= '9') || (n >= 'A' && n <= 'Z') || (n >= 'a' && n <= 'z'))
      return DropFormat::kDorinfo;
  }
  return std::nullopt;
}

DropReading ReadBoardDropFile(std::string_view file_name, std::string_view bytes) {
  DropFormat format = FormatByName(file_name).value_or(FormatByContent(bytes));
  Lines split = SplitLines(format, bytes);
  if (!split.error.empty()) return Refused(split.error);
  switch (format) {
    case DropFormat::kDorinfo:
      return FromDorinfo(split.lines);
    case DropFormat::kDoor32Sys:
      return FromDoor32(split.lines);
    case DropFormat::kDoorSys:
      return FromDoorSys(split.lines);
  }
  return Refused("no drop file format");
}

std::string DorinfoBytes(const std::array<std::string, 12>& lines) {
  std::string bytes;
  for (const std::string& line : lines) (bytes += line) += "\r\n";
  return bytes;
}

}  // namespace zorpy
