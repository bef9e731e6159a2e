#include "io/drop_file.h"

#include <array>
#include <memory>
#include <string>

#include "io/char_codes.h"
#include "io/file_failure.h"
#include "io/text.h"

namespace zorpy {

namespace {

constexpr size_t kDropLines = 12;
constexpr size_t kMostDropFileBytes = 64 * 1024;

// Splits the bytes of a drop file, fed in pieces, into its first twelve
// lines, each kept to 255 characters. Holds no more than that whatever the
// file is like.
class DropLines {
 public:
  // Takes the next bytes of the file; false once nothing more is wanted.
  bool Take(std::string_view bytes) {
    for (char c : bytes) {
      if (done()) return false;
      if (c == kEndOfFile) {
        End();
        return false;
      }
      if (c == '\n') {
        EndLine();
      } else if (current_.size() <= kMaxText) {
        current_ += c;  // one past the limit, to tell a CR before LF
      } else {
        cut_ = true;
      }
    }
    return !done();
  }

  // The end of the file: a last line without a line end still counts.
  void End() {
    if (!done() && (!current_.empty() || cut_)) EndLine();
    ended_ = true;
  }

  // Line 1 to 12; empty past the end of the file.
  const std::string& line(size_t number) const { return lines_[number - 1]; }

 private:
  bool done() const { return ended_ || count_ == kDropLines; }

  void EndLine() {
    if (!cut_ && !current_.empty() && current_.back() == '\r')
      current_.pop_back();
    lines_[count_++] = Fit(current_);
    current_.clear();
    cut_ = false;
  }

  std::array<std::string, kDropLines> lines_;
  size_t count_ = 0;
  std::string current_;
  bool cut_ = false;  // bytes of the current line were dropped
  bool ended_ = false;
};

// A text field without the bytes that would reach a terminal as codes:
// 0-31, DEL and 255 (telnet's IAC). The names go into the one-liner files
// and the log, and from there to every later caller.
std::string TextField(const std::string& line) {
  std::string text;
  for (char c : line) {
    uint8_t byte = static_cast<uint8_t>(c);
    if (byte >= 32 && byte != 127 && byte != 255) text += c;
  }
  return text;
}

// First and last name joined by one space (none when the last is empty),
// cut to the field and proper-cased.
std::string FullName(const std::string& first_line, const std::string& last_line) {
  std::string first = TextField(first_line), last = TextField(last_line);
  std::string name = last.empty() ? first : first + " " + last;
  return ProperCaseText(Fit(name, kNameWidth));
}

void Fill(const DropLines& lines, CallerInfo* info) {
  info->BbsName = ProperCaseText(Fit(TextField(lines.line(1)), kNameWidth));
  info->SysopName = FullName(lines.line(2), lines.line(3));

  // "COMn": only the fourth character counts.
  const std::string& port = lines.line(4);
  info->ComPort = TextValue(port.size() >= 4 ? port.substr(3, 1) : "");

  // The rate may be followed by a space and the line settings.
  std::string rate = lines.line(5);
  if (size_t space = rate.find(' '); space != std::string::npos)
    rate.erase(space);
  info->BaudRate = TextValue(rate);

  info->CallerName = FullName(lines.line(7), lines.line(8));
  info->CallerLocation = ProperCaseText(Fit(TextField(lines.line(9)), kLocationWidth));
  info->Emulation = static_cast<uint8_t>(TextValue(lines.line(10)) & 0xFF);
  info->SecurityLevel = TextValue(lines.line(11));
  // Minutes to seconds, wrapping as 32-bit arithmetic does.
  uint32_t minutes = static_cast<uint32_t>(TextValue(lines.line(12)));
  info->TimeLeft = static_cast<int32_t>(minutes * 60u);
}

}  // namespace

void ParseDropFile(std::string_view contents, CallerInfo* info) {
  DropLines lines;
  lines.Take(contents);
  lines.End();
  Fill(lines, info);
}

void ReadDropFile(Layer& io, CallerInfo* info, std::string_view directory) {
  std::string name = std::string(directory) + "DORINFO1.DEF";
  std::unique_ptr<File> opened;
  if (int error = io.env.files->Open(name, OpenMode::kRead, &opened)) {
    if (!IsMissingFile(error)) FailFileOperation(io, name, FileOp::kOpen, error);
    io.state.LastError = kFileNotFound;
    return;
  }
  File& file = *opened;
  DropLines lines;
  char buffer[4096];
  // A drop file's lines are in its first bytes: the rest of a huge one (a
  // sparse file, say) is never read.
  for (size_t read = 0; read < kMostDropFileBytes;) {
    size_t got = 0;
    if (int error = file.Read(buffer, sizeof buffer, &got))
      FailFileOperation(io, name, FileOp::kRead, error);
    read += got;
    if (got == 0 || !lines.Take(std::string_view(buffer, got))) break;
  }
  lines.End();
  // Everything wanted has been read; a failed close loses nothing.
  file.Close();
  Fill(lines, info);
}

}  // namespace zorpy
