#include "io/display_file.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <utility>

#include "io/char_codes.h"
#include "io/console_output.h"
#include "io/file_failure.h"
#include "io/local_render.h"
#include "io/open_link.h"
#include "io/text.h"

namespace zorpy {

namespace {

constexpr size_t kLongestLine = kMaxText;  // 255
// A full coded line is split at the first code from this place (0-based) on.
constexpr size_t kSplitFrom = 199;
constexpr size_t kReadBlock = 64 * 1024;

// The bytes of an open file, handed out from large reads and never more
// than the size it was measured at. A file that has shrunk since
// simply ends early.
class ByteSource {
 public:
  ByteSource(Layer& io, std::string_view name, File& file, int64_t size)
      : io_(io),
        name_(name),
        file_(file),
        left_(static_cast<uint64_t>(std::max<int64_t>(size, 0))),
        buffer_(new char[kReadBlock]) {}

  bool More() const { return at_ < got_ || (left_ > 0 && !ended_); }

  // The bytes read and not yet taken, reading more when there are none;
  // empty at the end.
  std::string_view Ahead() {
    if (at_ == got_ && !Fill()) return {};
    return std::string_view(buffer_.get() + at_, got_ - at_);
  }
  // Takes `n` of the bytes Ahead() gave.
  void Take(size_t n) { at_ += n; }

 private:
  bool Fill() {
    if (left_ == 0 || ended_) return false;
    // Nothing more is read for a caller who has gone.
    if (io_.line.Live() && !io_.line.Poll().carrier) {
      ended_ = true;
      return false;
    }
    size_t want = static_cast<size_t>(std::min<uint64_t>(left_, kReadBlock));
    size_t got = 0;
    if (int error = file_.Read(buffer_.get(), want, &got))
      FailFileOperation(io_, name_, FileOp::kRead, error);
    if (got == 0) {
      ended_ = true;
      return false;
    }
    left_ -= got;
    at_ = 0, got_ = got;
    return true;
  }

  Layer& io_;
  std::string_view name_;
  File& file_;
  uint64_t left_;
  bool ended_ = false;
  std::unique_ptr<char[]> buffer_;
  size_t at_ = 0, got_ = 0;
};

// The last two bytes are CR LF or LF CR, and in AVATAR mode they are not the
// operands of a ^V code (as in ^V ^H with row 13 and column 10).
bool EndsInLineEnd(const std::string& line, uint8_t mode) {
  size_t n = line.size();
  if (n < 2) return false;
  char a = line[n - 2], b = line[n - 1];
  if (!((a == kCr && b == kLf) || (a == kLf && b == kCr))) return false;
  return !(mode == kAvatar && n >= 4 && static_cast<uint8_t>(line[n - 4]) == kAvatarCode);
}

// How many bytes `bytes` starts with that are neither CR nor LF.
size_t PlainRun(std::string_view bytes) {
  const void* cr = std::memchr(bytes.data(), kCr, bytes.size());
  size_t n = cr ? static_cast<size_t>(static_cast<const char*>(cr) - bytes.data()) : bytes.size();
  const void* lf = std::memchr(bytes.data(), kLf, n);
  return lf ? static_cast<size_t>(static_cast<const char*>(lf) - bytes.data()) : n;
}

// Where a full coded line is cut: at the first code that starts from byte 200
// on, or at a code that runs past the line's end, so that every code reaches
// the local screen whole. 0 when the line stays as it is.
size_t SplitPlace(std::string_view line, uint8_t mode) {
  for (size_t at = 0; at < line.size();) {
    // A byte that starts no code is a piece of text on its own; in ANSI only
    // ESC starts one, so the text before the next is passed at once.
    if (mode == kAnsi) {
      const void* esc = std::memchr(line.data() + at, kEsc, line.size() - at);
      if (!esc) return 0;
      at = static_cast<size_t>(static_cast<const char*>(esc) - line.data());
    }
    uint8_t byte = static_cast<uint8_t>(line[at]);
    if (mode == kAvatar && byte != kAvatarCode && byte != kAvatarRepeat) {
      ++at;
      continue;
    }
    Piece piece = mode == kAnsi ? AnsiPieceAt(line, at) : AvatarPieceAt(line, at);
    if (piece.kind == PieceKind::kCutCode || (piece.kind == PieceKind::kCode && at >= kSplitFrom))
      return at;
    at += piece.length;
  }
  return 0;
}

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
  ByteSource bytes(io, file_name, file, size);
  std::string line, carried;
  line.reserve(kLongestLine + 1);
  carried.reserve(kLongestLine + 1);
  while ((bytes.More() || !carried.empty()) && io.state.Running) {
    line.swap(carried);
    carried.clear();
    bool line_end = false;
    while (!line_end && line.size() < kLongestLine) {
      std::string_view ahead = bytes.Ahead();
      if (ahead.empty()) break;
      // Only a CR or LF can end a line, so the bytes before the next one are
      // taken at once.
      size_t plain = PlainRun(ahead.substr(0, kLongestLine - line.size()));
      if (plain > 0) {
        line.append(ahead.substr(0, plain));
        bytes.Take(plain);
        continue;
      }
      line += ahead.front();
      bytes.Take(1);
      line_end = EndsInLineEnd(line, mode);
    }
    if (line_end) {
      line.resize(line.size() - 2);
    } else if (line.size() == kLongestLine && mode != kPlain) {
      if (size_t cut = SplitPlace(line, mode); cut > 0) {
        carried.assign(line, cut);
        line.resize(cut);
      }
    }
    int ends = line_end ? 1 : 0;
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
}

// The caller's copy with no LineFilter: each LF CR line end becomes CR LF
// and every other byte goes as it is, so the file's blocks are sent as they
// are read for as long as they hold no LF CR. True once all are sent;
// otherwise false with `sent` set to how many bytes went out (a last LF is
// held back until the next byte shows it is not the first of a pair).
bool SendAsRead(Layer& io, std::string_view file_name, File& file, int64_t size,
                uint64_t* sent) {
  ByteSource bytes(io, file_name, file, size);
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
    block.remove_suffix(held_lf);
    io.line.Send(block);
    *sent += block.size();
    bytes.Take(block.size() + held_lf);
  }
  if (held_lf) io.line.Send("\n");
  return true;
}

// The colour state that drawing the file would leave, which the caller's
// later colour codes depend on, read off the file's last block where that
// settles it (a plain file changes none of it). True when it did: the
// drawing itself can then wait, or be left out where nobody sees it.
bool SettledWithoutDrawing(Layer& io, std::string_view file_name, File& file, int64_t size,
                           uint8_t mode) {
  if (mode == kPlain || !io.state.Running) return true;
  if (mode != kAnsi) return false;
  int64_t from = std::max<int64_t>(size - static_cast<int64_t>(kReadBlock), 0);
  std::string tail(static_cast<size_t>(size - from), '\0');
  size_t got = 0;
  int error = file.Seek(from);
  if (!error) error = file.Read(tail.data(), tail.size(), &got);
  if (error) FailFileOperation(io, file_name, FileOp::kRead, error);
  // A file that changed size meanwhile is drawn, as it would have been.
  return got == tail.size() && SettleAnsiColours(io, tail, from == 0);
}

void Rewind(Layer& io, std::string_view file_name, File& file) {
  if (int error = file.Seek(0)) FailFileOperation(io, file_name, FileOp::kRead, error);
}

// Draws the file on the local screen alone, from its start, as the state
// stood when it was shown.
void DrawLocally(Layer& io, std::string_view file_name, File& file, int64_t size, uint8_t mode) {
  Rewind(io, file_name, file);
  ShowLines(io, file_name, file, size, mode, To::kSysop);
}

// What the local drawing starts from, and what a later drawing must leave
// as it found it: the colour state, the last error and the run.
struct DrawingState {
  explicit DrawingState(const Layer& io)
      : attribute(io.screen.attribute),
        bold(io.state.BoldOn),
        blink(io.state.BlinkOn),
        error(io.state.LastError),
        running(io.state.Running) {}
  void Restore(Layer& io) const {
    io.screen.attribute = attribute;
    io.state.BoldOn = bold, io.state.BlinkOn = blink;
    io.state.LastError = error, io.state.Running = running;
  }
  uint8_t attribute;
  bool bold, blink;
  uint8_t error;
  bool running;
};

// Draws the file on the local screen once the caller has been sent what
// follows it too, at the next wait: the model falls behind meanwhile. The
// file stays open until then, owned by the drawing put off, and is closed
// with it also when the run ends before it is drawn.
void DrawLater(Layer& io, std::string name, std::unique_ptr<File> file, int64_t size,
               uint8_t mode, DrawingState start) {
  std::shared_ptr<File> open = std::move(file);
  io.screen.FallBehind([&io, name = std::move(name), open, size, mode, start] {
    DrawingState live(io);
    start.Restore(io);
    io.state.Running = true;  // drawn whole, as if at once
    DrawLocally(io, name, *open, size, mode);
    open->Close();
    live.Restore(io);
  });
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
  DoorSettings& settings = io.settings;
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
    uint64_t sent = 0;
    if (!SendAsRead(io, file_name, file, size, &sent)) {
      Rewind(io, file_name, file);
      ShowLines(io, file_name, file, size, mode, To::kCaller, sent);
    }
    io.line.WriteOut();
    if (settings.LocalEcho) {
      DrawingState start(io);
      if (!SettledWithoutDrawing(io, file_name, file, size, mode)) {
        DrawLocally(io, file_name, file, size, mode);
      } else {
        io.state.CallerCursorUnsure = true;
        if (io.env.console->Visible()) {
          DrawLater(io, std::string(file_name), std::move(opened), size, mode, start);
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
