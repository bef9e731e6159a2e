#include "tool/wall_commands.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <string>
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
#include "wall/one_liner_entry.h"
#include "wall/one_liner_files.h"
#include "wall/one_liner_save.h"

namespace zorpy {

namespace {

// Reads the file (found as the door finds it), its first kMostRead bytes
// at most; false when there is none. Any other failure ends the run.
constexpr size_t kMostRead = 64 * 1024;
bool ReadStart(Layer& io, std::string_view name, std::string* bytes) {
  std::unique_ptr<File> file;
  int error = io.env.files->Open(name, OpenMode::kRead, &file);
  if (error == ENOENT) return false;
  if (error != 0) FailFileOperation(io, name, FileOp::kOpen, error);
  bytes->clear();
  char buffer[4096];
  for (size_t got = 0; bytes->size() < kMostRead;) {
    if ((error = file->Read(buffer, sizeof buffer, &got)) != 0)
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

// The display file's prompt, where the reader waits for a key: at a shell
// or in a pipe nothing waits, so its row is left blank.
void LeaveOutPrompt(LocalConsole& screen) {
  for (int row = screen.window_top(); row <= screen.window_bottom(); ++row) {
    if (screen.RowText(row).find(kFilePrompt) != std::string::npos)
      screen.PutCells(1, row, std::string(kScreenColumns, ' '), 7);
  }
}

void Show(Layer& io, RunConfig& config, bool colours, std::ostream& out) {
  std::string dat_path;
  if (int error = io.env.files->Resolve(kDatName, &dat_path))
    FailFileOperation(io, kDatName, FileOp::kOpen, error);
  SaveLock lock(io, dat_path);
  // The reader's screen for an ANSI caller: ZORPY1.ANS, or the plain
  // version while that is missing.
  config.info.Emulation = kAnsi;
  ClearScreen(io);
  ShowFile(io, kAnsName);
  if (io.state.LastError == kFileNotFound) {
    out << "no one-liner\n";
    return;
  }
  LeaveOutPrompt(io.screen);
  out << ScreenText(io.screen, colours);
  std::string dat;
  if (!ReadStart(io, kDatName, &dat)) return;
  std::vector<std::string_view> lines = SplitLines(dat);
  if (lines.empty()) return;
  std::string_view author = lines[0];
  if (author.ends_with(kDatAuthorEnd)) author.remove_suffix(kDatAuthorEnd.size());
  out << "Author: " << Cp437LineText(author) << "\n";
}

OneLinerEntry EntryOf(const WallToolCommand& command) {
  OneLinerEntry entry;
  entry.Author = command.anonymous ? std::string(kAnonymousAuthor) : command.author;
  entry.Text = command.text;
  entry.Centred = command.centred;
  PickedColour colour = ColourOfNumber(command.colour);
  entry.TextColour = colour.TextColour;
  entry.AnsiColour = std::move(colour.AnsiColour);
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
  try {
    ClearOneLiner(io);
  } catch (const ProgramEnd& end) {
    std::string line =
        log.TimeText() + " - The Sysop Could NOT Clear the ZoRpY/*/oNE liNEr with zorpy-wall!";
    if (end.how == VisitEnd::kFileFailure) line += " * " + end.failure;
    log.AppendAfterEnd(line);
    throw;
  }
  log.Append(log.TimeText() + " - The Sysop Cleared the ZoRpY/*/oNE liNEr with zorpy-wall..");
  log.Append(kLogRule);
  log.Close();
}

// The log is read in blocks of this size, and a line longer than the
// longest kept is printed as far as that: so that a log of any size, or of
// any garbage, is printed in the memory of a few blocks.
constexpr size_t kLogBlock = 64 * 1024;
constexpr size_t kLongestLogLine = 64 * 1024;

// Where the last `count` lines of the open file of `size` bytes begin: its
// lines end at LF (a CR before it is the line's), and a last line without
// an end counts when it holds anything. Read backwards, a block at a time.
int64_t StartOfLastLines(Layer& io, File& log, int64_t size, int count) {
  std::vector<char> block(kLogBlock);
  int64_t end = size;
  bool last_byte = true;  // the LF that ends the last line starts no line
  int found = 0;
  while (end > 0) {
    int64_t from = std::max<int64_t>(end - static_cast<int64_t>(block.size()), 0);
    size_t want = static_cast<size_t>(end - from), got = 0;
    int error = log.Seek(from);
    if (error == 0) error = log.Read(block.data(), want, &got);
    if (error != 0) FailFileOperation(io, kLogName, FileOp::kRead, error);
    if (got != want) break;  // shrunk meanwhile: from its start
    for (size_t i = want; i-- > 0;) {
      bool line_end = block[i] == '\n';
      if (line_end && !last_byte && ++found == count) return from + static_cast<int64_t>(i) + 1;
      last_byte = false;
    }
    end = from;
  }
  return 0;
}

void PrintLog(Layer& io, int count, std::ostream& out) {
  std::unique_ptr<File> log;
  int error = io.env.files->Open(kLogName, OpenMode::kRead, &log);
  if (error == ENOENT) {
    out << "no activity log\n";
    return;
  }
  if (error != 0) FailFileOperation(io, kLogName, FileOp::kOpen, error);
  int64_t size = 0;
  if ((error = log->Size(&size)) != 0) FailFileOperation(io, kLogName, FileOp::kRead, error);
  int64_t start = StartOfLastLines(io, *log, size, count);
  if ((error = log->Seek(start)) != 0) FailFileOperation(io, kLogName, FileOp::kRead, error);
  auto print = [&](std::string_view line) {
    if (line.ends_with('\r')) line.remove_suffix(1);
    out << Cp437LineText(line) << "\n";
  };
  std::vector<char> block(kLogBlock);
  std::string line;
  for (int64_t left = size - start; left > 0;) {
    size_t got = 0;
    size_t want = static_cast<size_t>(std::min<int64_t>(left, static_cast<int64_t>(block.size())));
    if ((error = log->Read(block.data(), want, &got)) != 0)
      FailFileOperation(io, kLogName, FileOp::kRead, error);
    if (got == 0) break;
    left -= static_cast<int64_t>(got);
    for (std::string_view rest(block.data(), got); !rest.empty();) {
      size_t end = rest.find('\n');
      std::string_view piece = rest.substr(0, end);
      line.append(piece.substr(0, kLongestLogLine - std::min(line.size(), kLongestLogLine)));
      if (end == std::string_view::npos) break;
      print(line);
      line.clear();
      rest.remove_prefix(end + 1);
    }
  }
  if (!line.empty()) print(line);
}

}  // namespace

int RunWallCommand(const Env& env, const WallToolCommand& command, bool colours,
                   std::ostream& out) {
  RunConfig config;
  config.info.CallerName = kSysopAuthor;
  // The sysop at a shell has no time limit and no idle limit: the guards that
  // run while the save waits for the lock must not end the run.
  config.info.TimeLeft = 59999;
  config.settings.IdleLimit = 0;
  config.settings.TimeCounting = false;
  Layer io(env, config);
  OpenLink(io, config, kScreenRows);
  try {
    switch (command.kind) {
      case WallToolCommand::kShow:
        Show(io, config, colours, out);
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
      case WallToolCommand::kHistory: {
        std::string printed;
        PrintHistory(io, command, colours, &printed);
        out << printed;
        break;
      }
      case WallToolCommand::kDelete:
      case WallToolCommand::kRestore: {
        std::string printed;
        int code = DeleteOrRestore(io, command, &printed);
        out << printed;
        return code;
      }
      case WallToolCommand::kIbol: {
        std::string printed;
        RunIbol(io, command, &printed);
        out << printed;
        break;
      }
      case WallToolCommand::kHelp:
      case WallToolCommand::kVersion:
        break;  // answered by main, before anything is opened
    }
  } catch (const ProgramEnd& end) {
    return end.exit_code;
  }
  return 0;
}

}  // namespace zorpy
