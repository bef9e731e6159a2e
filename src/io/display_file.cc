#include "io/display_file.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "io/char_codes.h"
#include "io/coded_output.h"
#include "io/console_output.h"
#include "io/display/file_lines.h"
#include "io/display/settled_colours.h"
#include "io/display/local_drawing.h"
#include "io/file_failure.h"
#include "io/ready_check.h"
#include "io/screen/local_render.h"
#include "io/text.h"

namespace zorpy {

namespace {

constexpr size_t kReadBlock = 64 * 1024;
// The caller's copy goes in blocks this large: few reads and writes, each
// block still in the processor's cache while it is looked through and sent,
// and no more than a local socket's buffer takes in one send (twice this
// took three sends and a wait for room each, the copy half as fast).
constexpr size_t kCopyBlock = 128 * 1024;

void WriteLine(Layer& io, std::string_view line, uint8_t mode, int ends, To to) {
  switch (mode) {
    case kAnsi:
      OutAnsiLine(io, line, ends, to);
      break;
    case kAvatar:
      OutAvatarLine(io, line, ends, to);
      break;
    default:
      OutLine(io, line, ends, to);
  }
}

// Cuts the file's bytes, read from where the file stands, into lines and
// writes each in the file's mode to the screens `to` names. The first `skip`
// bytes of what the caller would get are left out (with no LineFilter, to
// the caller alone): they have gone out already.
void ShowLines(Layer& io, std::string_view file_name, File& file, int64_t size, uint8_t mode,
               To to = To::kBoth, uint64_t skip = 0) {
  FileBytes bytes(file, size, io.line);
  FileLines lines(bytes, mode);
  std::string line;
  line.reserve(kMaxText + 1);
  int ends = 0;
  while (io.state.Running && lines.Next(&line, &ends)) {
    if (skip > 0) {
      // The caller gets the line and its line end, as many bytes as were
      // read; only what follows the bytes already sent goes out.
      if (line.size() + 2 * ends <= skip) {
        skip -= line.size() + 2 * ends;
        continue;
      }
      if (ends) line += "\r\n";
      io.line.Send(std::string_view(line).substr(skip));
      skip = 0;
    } else if (io.settings.LineFilter) {
      WriteLine(io, io.settings.LineFilter(line), mode, ends, to);
    } else {
      WriteLine(io, line, mode, ends, to);
    }
  }
  if (bytes.error()) FailFileOperation(io, file_name, FileOp::kRead, bytes.error());
}

// The caller's copy with no LineFilter: each LF CR line end becomes CR LF
// and every other byte goes as it is, so the file's blocks are sent as they
// are read for as long as they hold no LF CR. True once all are sent;
// otherwise false with `sent` set to how many bytes went out (a last LF is
// held back until the next byte shows it is not the first of a pair).
// `colours`, where given, reads every byte sent.
bool SendAsRead(Layer& io, std::string_view file_name, File& file, int64_t size,
                uint64_t* sent, AnsiColourReading* colours) {
  FileBytes bytes(file, size, io.line, kCopyBlock);
  *sent = 0;
  bool held_lf = false;
  while (io.state.Running) {
    std::string_view block = bytes.Ahead();
    if (block.empty()) break;
    if ((held_lf && block.front() == kCr) || block.find("\n\r") != std::string_view::npos)
      return false;
    if (held_lf) io.line.Send("\n");
    *sent += held_lf;
    held_lf = block.back() == kLf;
    if (colours) colours->Read(block);
    block.remove_suffix(held_lf);
    io.line.Send(block);
    *sent += block.size();
    bytes.Take(block.size() + held_lf);
  }
  if (bytes.error()) FailFileOperation(io, file_name, FileOp::kRead, bytes.error());
  if (held_lf) io.line.Send("\n");
  return true;
}

// The colour state that drawing the file would leave, which the caller's
// later colour codes depend on, read off the file's last block where that
// settles it (a plain file changes none of it) into `pen`. True when it
// did: the drawing itself can then wait, or be left out where nobody sees it.
bool SettledWithoutDrawing(Layer& io, std::string_view file_name, File& file, int64_t size,
                           uint8_t mode, Pen pen) {
  if (mode == kPlain || !io.state.Running) return true;
  if (mode != kAnsi) return false;
  int64_t from = std::max<int64_t>(size - static_cast<int64_t>(kReadBlock), 0);
  std::string tail(static_cast<size_t>(size - from), '\0');
  size_t got = 0;
  int error = file.Seek(from);
  if (!error) error = file.Read(tail.data(), tail.size(), &got);
  if (error) FailFileOperation(io, file_name, FileOp::kRead, error);
  // A file that changed size meanwhile is drawn, as it would have been.
  return got == tail.size() && SettleAnsiColours(pen, tail, from == 0);
}

void Rewind(Layer& io, std::string_view file_name, File& file) {
  if (int error = file.Seek(0)) FailFileOperation(io, file_name, FileOp::kRead, error);
}

}  // namespace

void ShowOneFile(Layer& io, std::string_view file_name, uint8_t mode) {
  if (!ReadyCheck(io)) return;
  std::unique_ptr<File> opened;
  if (int error = io.env.files->Open(file_name, OpenMode::kRead, &opened)) {
    if (!IsMissingFile(error)) FailFileOperation(io, file_name, FileOp::kOpen, error);
    io.state.LastError = kFileNotFound;
    return;
  }
  File& file = *opened;
  // Measured on the open file that is read, so that a file replaced in the
  // meantime by another node's save is never cut at the old one's size.
  int64_t size = 0;
  if (int error = file.Size(&size)) FailFileOperation(io, file_name, FileOp::kRead, error);
  const DoorSettings& settings = io.settings;
  bool codes_shown = mode == kPlain || mode == io.info.Emulation;
  if (io.line.Live() && settings.RemoteOutput && !settings.LineFilter && codes_shown) {
    // The caller gets the whole file first, as read, and the sysop's screen
    // model is drawn after from a second reading (the line cutting and the
    // drawing are most of the work, and this way they never hold up the
    // caller): at the next wait, once the caller has what follows too, when
    // the colour state the caller's later codes depend on can be known
    // without it, and not at all where nobody sees it. Each screen receives what
    // it would if every line went to both in turn. (A LineFilter sees each
    // line once, so with one the lines go to both screens together.)
    //
    // Where the file's last block does not settle the colours, they are
    // read off the caller's copy as it goes by, without drawing: for a file
    // of one block always, the last block looked at after; for a longer one
    // only once the last block, looked at first on a copy of the pen, has
    // not settled them.
    //
    // What a file left the colours at is remembered for the run: showing the
    // unchanged file again from the same colours needs neither.
    uint8_t attribute = io.screen.attribute;
    bool bold = io.state.BoldOn, blink = io.state.BlinkOn;
    const ColourState before{attribute, bold, blink};
    Pen after{attribute, bold, blink};
    bool settled = false, tail_read = false;
    std::optional<AnsiColourReading> colours;
    FileInfo identity;
    if (settings.LocalEcho && mode == kAnsi) {
      std::optional<ColourState> known;
      if (file.Info(&identity) == 0) known = io.settled_colours.Find(identity, before);
      if (known) {
        attribute = known->attribute, bold = known->bold, blink = known->blink;
        settled = tail_read = true;
      } else if (size > static_cast<int64_t>(kCopyBlock)) {
        tail_read = true;
        settled = SettledWithoutDrawing(io, file_name, file, size, mode, after);
        Rewind(io, file_name, file);
      }
      if (!settled) colours.emplace(after);
    }
    uint64_t sent = 0;
    if (!SendAsRead(io, file_name, file, size, &sent, colours ? &*colours : nullptr)) {
      colours.reset();  // the rest goes out cut into lines, unread
      Rewind(io, file_name, file);
      ShowLines(io, file_name, file, size, mode, To::kCaller, sent);
    }
    io.line.WriteOut();
    if (settings.LocalEcho) {
      // The colours the drawing starts from, before the settling below.
      PutOffDrawing drawing{std::string(file_name), nullptr,
                            size,                   mode,
                            io.screen.attribute,    io.state.BoldOn,
                            io.state.BlinkOn,       settings.LocalBell};
      // For a caller who has gone, nothing is drawn and the colours stay.
      bool gone = !io.state.Running;
      if (gone) {
        settled = true;
      } else {
        if (!tail_read) settled = SettledWithoutDrawing(io, file_name, file, size, mode, after);
        if (!settled && colours) settled = colours->Settle(after);
        if (settled && identity.size == size)
          io.settled_colours.Record(identity, before, ColourState{attribute, bold, blink});
      }
      if (!settled) {
        Rewind(io, file_name, file);
        Pen pen = LocalPen(io.screen, io.state);
        if (int error = DrawFile(io.screen, pen, settings.LocalBell, file, size, mode, io.line))
          FailFileOperation(io, file_name, FileOp::kRead, error);
      } else {
        if (!gone) {
          io.screen.attribute = attribute;
          io.state.BoldOn = bold;
          io.state.BlinkOn = blink;
        }
        io.state.CallerCursorUnsure = true;
        if (io.env.console->Visible()) {
          // The file stays open until the wait draws it, owned by the drawing.
          drawing.file = std::move(opened);
          io.screen.FallBehind(std::move(drawing));
          return;
        }
      }
    }
  } else {
    ShowLines(io, file_name, file, size, mode);
  }
}

void ShowFile(Layer& io, std::string_view name) {
  if (!ReadyCheck(io)) return;
  std::string base(name.substr(0, name.find('.')));
  struct Version {
    std::string_view extension;
    uint8_t mode;
  };
  static constexpr Version kPlainOrder[] = {{".ASC", kPlain}, {".MSG", kPlain}};
  static constexpr Version kAnsiOrder[] = {{".ANS", kAnsi}, {".ASC", kPlain}, {".MSG", kPlain}};
  static constexpr Version kAvatarOrder[] = {{".AVT", kAvatar}, {".ASC", kPlain}, {".MSG", kPlain}};
  std::span<const Version> order;
  switch (io.info.Emulation) {
    case kPlain:
      order = kPlainOrder;
      break;
    case kAnsi:
      order = kAnsiOrder;
      break;
    case kAvatar:
      order = kAvatarOrder;
      break;
    default:
      // No version suits an unknown emulation; the caller draws its own.
      io.state.LastError = kFileNotFound;
      return;
  }
  for (const Version& version : order) {
    ShowOneFile(io, base + std::string(version.extension), version.mode);
    if (io.state.LastError != kFileNotFound) return;
  }
}

}  // namespace zorpy
