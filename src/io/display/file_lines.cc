#include "io/display/file_lines.h"

#include <algorithm>
#include <cstring>

#include "io/char_codes.h"
#include "io/run_config.h"
#include "io/screen/local_render.h"
#include "io/text.h"

namespace zorpy {

namespace {

constexpr size_t kLongestLine = kMaxText;  // 255
// A full coded line is split at the first code from this place (0-based) on.
constexpr size_t kSplitFrom = 199;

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

}  // namespace

FileBytes::FileBytes(File& file, int64_t size, CallerLine& line, size_t block)
    : file_(file),
      line_(line),
      left_(static_cast<uint64_t>(std::max<int64_t>(size, 0))),
      block_(static_cast<size_t>(std::min<uint64_t>(left_, block))),
      buffer_(new char[std::max<size_t>(block_, 1)]) {}

std::string_view FileBytes::Ahead() {
  if (at_ == got_ && !Fill()) return {};
  return std::string_view(buffer_.get() + at_, got_ - at_);
}

bool FileBytes::Fill() {
  if (left_ == 0 || ended_) return false;
  // Nothing more is read for a caller who has gone.
  if (line_.Gone()) {
    ended_ = true;
    return false;
  }
  size_t want = static_cast<size_t>(std::min<uint64_t>(left_, block_));
  size_t got = 0;
  if (int error = file_.Read(buffer_.get(), want, &got)) {
    error_ = error;
    ended_ = true;
    return false;
  }
  if (got == 0) {
    ended_ = true;
    return false;
  }
  left_ -= got;
  at_ = 0, got_ = got;
  return true;
}

FileLines::FileLines(FileBytes& bytes, uint8_t mode) : bytes_(bytes), mode_(mode) {
  carried_.reserve(kLongestLine + 1);
}

bool FileLines::Next(std::string* line, int* ends) {
  if (!bytes_.More() && carried_.empty()) return false;
  line->swap(carried_);
  carried_.clear();
  bool line_end = false;
  while (!line_end && line->size() < kLongestLine) {
    std::string_view ahead = bytes_.Ahead();
    if (ahead.empty()) {
      if (bytes_.error()) return false;
      break;
    }
    // Only a CR or LF can end a line, so the bytes before the next one are
    // taken at once.
    size_t plain = PlainRun(ahead.substr(0, kLongestLine - line->size()));
    if (plain > 0) {
      line->append(ahead.substr(0, plain));
      bytes_.Take(plain);
      continue;
    }
    *line += ahead.front();
    bytes_.Take(1);
    line_end = EndsInLineEnd(*line, mode_);
  }
  if (line_end) {
    line->resize(line->size() - 2);
  } else if (line->size() == kLongestLine && mode_ != kPlain) {
    if (size_t cut = SplitPlace(*line, mode_); cut > 0) {
      carried_.assign(*line, cut);
      line->resize(cut);
    }
  }
  *ends = line_end ? 1 : 0;
  return true;
}

}  // namespace zorpy
