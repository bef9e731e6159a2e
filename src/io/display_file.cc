#include "io/display_file.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <span>
#include <string>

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
constexpr char kCr = 13, kLf = 10;
constexpr uint8_t kEsc = 27;
constexpr uint8_t kAvatarCode = 22;    // ^V
constexpr uint8_t kAvatarRepeat = 25;  // ^Y

// The bytes of an open file, handed out from large reads and never more
// than the size it was measured at. A file that has shrunk since
// simply ends early.
class ByteSource {
 public:
  ByteSource(Layer& io, std::string_view name, int handle, int64_t size)
      : io_(io),
        name_(name),
        handle_(handle),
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
    if (int error = io_.env.files->Read(handle_, buffer_.get(), want, &got)) {
      io_.env.files->Close(handle_);
      FailFileOperation(io_, name_, FileOp::kRead, error);
    }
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
  int handle_;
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

void WriteLine(Layer& io, std::string_view line, uint8_t mode, int ends) {
  switch (mode) {
    case kAnsi:
      OutAnsiLine(io, line, ends);
      break;
    case kAvatar:
      OutAvatarLine(io, line, ends);
      break;
    default:
      OutLine(io, line, ends);
  }
}

// A layer switch turned off for a while, and back as it was on the way out.
class SwitchedOff {
 public:
  explicit SwitchedOff(bool& flag) : flag_(flag), was_(flag) { flag = false; }
  ~SwitchedOff() { flag_ = was_; }
  SwitchedOff(const SwitchedOff&) = delete;
  SwitchedOff& operator=(const SwitchedOff&) = delete;

 private:
  bool& flag_;
  bool was_;
};

// Cuts the file's bytes, read from where the handle stands, into lines and
// writes each in the file's mode.
void ShowLines(Layer& io, std::string_view file_name, int handle, int64_t size, uint8_t mode) {
  ByteSource bytes(io, file_name, handle, size);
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
    if (io.settings.LineFilter) {
      WriteLine(io, io.settings.LineFilter(line), mode, ends);
    } else {
      WriteLine(io, line, mode, ends);
    }
  }
}

}  // namespace

void ShowOneFile(Layer& io, std::string_view file_name, uint8_t mode) {
  if (!ReadyCheck(io)) return;
  Files& files = *io.env.files;
  int handle = -1;
  if (files.Open(file_name, OpenMode::kRead, &handle) != 0) {
    io.state.LastError = kFileNotFound;
    return;
  }
  // Measured on the handle that is read, so that a file replaced in the
  // meantime by another node's save is never cut at the old one's size.
  int64_t size = 0;
  if (int error = files.Size(handle, &size)) {
    files.Close(handle);
    FailFileOperation(io, file_name, FileOp::kRead, error);
  }
  DoorSettings& settings = io.settings;
  if (io.line.Live() && settings.RemoteOutput && settings.LocalEcho && !settings.LineFilter) {
    // The caller gets the whole file first, and the sysop's screen model is
    // drawn after from a second reading: the drawing is most of the work,
    // and this way it never holds up the caller. Each screen receives what
    // it would if every line went to both in turn. (A LineFilter sees each
    // line once, so with one the lines go to both screens together.)
    {
      SwitchedOff local(settings.LocalEcho);
      ShowLines(io, file_name, handle, size, mode);
    }
    io.line.WriteOut();
    if (int error = files.Seek(handle, 0)) {
      files.Close(handle);
      FailFileOperation(io, file_name, FileOp::kRead, error);
    }
    SwitchedOff remote(settings.RemoteOutput);
    ShowLines(io, file_name, handle, size, mode);
  } else {
    ShowLines(io, file_name, handle, size, mode);
  }
  files.Close(handle);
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
