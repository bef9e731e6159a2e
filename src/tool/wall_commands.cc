#include "tool/wall_commands.h"

#include <cerrno>
#include <string_view>
#include <vector>

#include "door/activity_log.h"
#include "io/console_output.h"
#include "io/display_file.h"
#include "io/file_failure.h"
#include "io/open_link.h"
#include "io/program_end.h"
#include "io/text.h"
#include "tool/history_commands.h"
#include "tool/ibol_command.h"
#include "tool/screen_text.h"
#include "wall/colour_picker.h"
#include "wall/one_liner_files.h"

namespace zorpy {

namespace {

// Reads the whole file (found as the door finds it); false when there is
// none. Any other failure ends the run.
bool ReadWhole(Layer& io, std::string_view name, std::string* bytes) {
  File file;
  int error = io.env.files->Open(name, OpenMode::kRead, &file);
  if (error == ENOENT) return false;
  if (error != 0) FailFileOperation(io, name, FileOp::kOpen, error);
  bytes->clear();
  char buffer[4096];
  for (size_t got = 0;;) {
    if ((error = file.Read(buffer, sizeof buffer, &got)) != 0)
      FailFileOperation(io, name, FileOp::kRead, error);
    if (got == 0) break;
    bytes->append(buffer, got);
  }
  return true;
}

// The lines of a file, at CR LF or a lone LF; a last line without an end
// counts when it holds anything.
std::vector<std::string_view> SplitLines(std::string_view bytes) {
  std::vector<std::string_view> lines;
  while (!bytes.empty()) {
    size_t end = bytes.find('\n');
    std::string_view line = bytes.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    bytes.remove_prefix(end + 1);
  }
  return lines;
}

void Show(Layer& io, bool colours, std::string* out) {
  // The reader's screen for an ANSI caller: ZORPY1.ANS, or the plain
  // version while that is missing.
  io.info.Emulation = kAnsi;
  ClearScreen(io);
  ShowFile(io, kAnsName);
  if (io.state.LastError == kFileNotFound) {
    *out += "no one-liner\n";
    return;
  }
  *out += ScreenText(io.screen, colours);
  std::string dat;
  if (!ReadWhole(io, kDatName, &dat)) return;
  std::vector<std::string_view> lines = SplitLines(dat);
  if (lines.empty()) return;
  std::string_view author = lines[0];
  if (author.ends_with(kDatAuthorEnd)) author.remove_suffix(kDatAuthorEnd.size());
  *out += "Author: " + Cp437LineText(author) + "\n";
}

OneLinerEntry EntryOf(const WallToolCommand& command) {
  OneLinerEntry entry;
  entry.Author = command.anonymous ? std::string(kAnonymousAuthor) : command.author;
  entry.Text = command.text;
  entry.Centred = command.centred;
  // The composer's choice for the colour typed as its number; no colour is
  // the empty entry, its default.
  std::string typed = command.colour == 0 ? "" : DecimalText(command.colour);
  for (const ColourChoice& choice : ColourChoices) {
    if (choice.entry != typed) continue;
    entry.TextColour = choice.TextColour;
    entry.AnsiColour = std::string(choice.AnsiColour);
    break;
  }
  return entry;
}

void Set(Layer& io, const WallToolCommand& command) {
  ActivityLog log(io);
  log.Open();
  log.Append(log.TimeText() + " - The Sysop Set a New ZoRpY/*/oNE liNEr with zorpy-wall..");
  SaveOneLiner(io, log, EntryOf(command));
  log.Append(kLogRule);
  log.Close();
}

void Clear(Layer& io) {
  ActivityLog log(io);
  log.Open();
  ClearOneLiner(io);
  log.Append(log.TimeText() + " - The Sysop Cleared the ZoRpY/*/oNE liNEr with zorpy-wall..");
  log.Append(kLogRule);
  log.Close();
}

void PrintLog(Layer& io, int count, std::string* out) {
  std::string bytes;
  if (!ReadWhole(io, kLogName, &bytes)) {
    *out += "no activity log\n";
    return;
  }
  std::vector<std::string_view> lines = SplitLines(bytes);
  size_t first = lines.size() > static_cast<size_t>(count) ? lines.size() - count : 0;
  for (size_t i = first; i < lines.size(); ++i) *out += Cp437LineText(lines[i]) + "\n";
}

}  // namespace

int RunWallCommand(const Env& env, const WallToolCommand& command, bool colours,
                   std::string* out) {
  Layer io(env);
  io.info.CallerName = kSysopAuthor;
  // The sysop at a shell has no time limit and no idle limit: the guards that
  // run while the save waits for the lock must not end the run.
  io.info.TimeLeft = 59999;
  io.settings.IdleLimit = 0;
  io.settings.TimeCounting = false;
  OpenLink(io, kScreenRows);
  try {
    switch (command.kind) {
      case WallToolCommand::kShow:
        Show(io, colours, out);
        break;
      case WallToolCommand::kSet:
        Set(io, command);
        break;
      case WallToolCommand::kClear:
        Clear(io);
        break;
      case WallToolCommand::kLog:
        PrintLog(io, command.lines, out);
        break;
      case WallToolCommand::kHistory:
        PrintHistory(io, command, colours, out);
        break;
      case WallToolCommand::kDelete:
      case WallToolCommand::kRestore:
        return DeleteOrRestore(io, command, out);
      case WallToolCommand::kIbol:
        RunIbol(io, command, out);
        break;
    }
  } catch (const ProgramEnd& end) {
    return end.exit_code;
  }
  return 0;
}

}  // namespace zorpy
