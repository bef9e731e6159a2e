#include "io/screen/local_render.h"

#include <algorithm>
#include <array>
#include <optional>

#include "io/char_codes.h"
#include "io/text.h"

namespace zorpy {

namespace {

constexpr std::string_view kFinalLetters = "ABCDHJKfmsu";

uint8_t ByteAt(std::string_view text, size_t at) { return static_cast<uint8_t>(text[at]); }

// A table of the final letters, looked up once for every byte of a code.
constexpr std::array<bool, 256> kIsFinalLetter = [] {
  std::array<bool, 256> table{};
  for (char letter : kFinalLetters) table[static_cast<uint8_t>(letter)] = true;
  return table;
}();
bool IsFinalLetter(uint8_t byte) { return kIsFinalLetter[byte]; }

// A piece of `wanted` bytes from `at`, or what is left of the line as a cut
// code when the line ends before.
Piece CodeOf(std::string_view line, size_t at, size_t wanted) {
  if (line.size() - at < wanted) return Piece{PieceKind::kCutCode, line.size() - at};
  return Piece{PieceKind::kCode, wanted};
}

inline Piece AnsiPiece(std::string_view line, size_t at) {
  if (ByteAt(line, at) != kEsc) return Piece{PieceKind::kText, 1};
  if (at + 1 == line.size()) return Piece{PieceKind::kCutCode, 1};
  if (line[at + 1] != '[') return Piece{PieceKind::kText, 1};
  for (size_t end = at + 2; end < line.size(); ++end) {
    if (IsFinalLetter(ByteAt(line, end))) return Piece{PieceKind::kCode, end - at + 1};
  }
  return Piece{PieceKind::kCutCode, line.size() - at};
}

// The place of the first `byte` in `text`, or its size when there is none.
// Runs between codes are short, and a plain loop beats a library search there.
size_t Before(std::string_view text, uint8_t byte) {
  size_t at = 0;
  while (at < text.size() && ByteAt(text, at) != byte) ++at;
  return at;
}

void WriteLocal(LocalConsole& screen, Pen pen, bool bell, uint8_t byte) {
  if (byte != kBel || bell) screen.Write(byte, pen.attribute);
}

void WriteLocal(LocalConsole& screen, Pen pen, bool bell, std::string_view bytes) {
  if (bell) {
    screen.Write(bytes, pen.attribute);
    return;
  }
  // The bell is off: the text goes on in the pieces between its BELs.
  for (;;) {
    size_t bel = Before(bytes, kBel);
    screen.Write(bytes.substr(0, bel), pen.attribute);
    if (bel == bytes.size()) return;
    bytes.remove_prefix(bel + 1);
  }
}

// "H" and "f": row ";" column, 1-based within the text window.
void PlaceCursor(LocalConsole& screen, std::string_view parameters) {
  if (parameters.empty()) {
    screen.SetCursor(1, 1);
    return;
  }
  int32_t row, column = 1;
  if (size_t semicolon = parameters.find(';'); semicolon != std::string_view::npos) {
    row = TextValue(parameters.substr(0, semicolon));
    if (row == 0) row = 1;
    column = TextValue(parameters.substr(semicolon + 1));
    if (column == 0) return;
  } else {
    row = TextValue(parameters);
  }
  screen.SetCursor(column, row);
}

// "A" to "D": by the number (as a byte), or by 1 when it is missing or 0.
void StepCursor(LocalConsole& screen, std::string_view parameters, char final_letter) {
  int32_t count = TextValue(parameters);
  if (count == 0) count = 1;
  int steps = static_cast<uint8_t>(count);
  switch (final_letter) {
    case 'A':
      screen.StepCursor(0, -steps);
      break;
    case 'B':
      screen.StepCursor(0, steps);
      break;
    case 'C':
      screen.StepCursor(steps, 0);
      break;
    default:
      screen.StepCursor(-steps, 0);
  }
}

inline void Sgr(bool& bold, bool& blink, uint8_t value, uint8_t* foreground,
                uint8_t* background) {
  // ANSI numbers its colours red-first, the PC blue-first.
  static constexpr uint8_t kPcColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  switch (value) {
    case 0:
      *foreground = 7, *background = 0;
      bold = blink = false;
      break;
    case 1:
      bold = true;
      break;
    case 4:
      *foreground = 4;  // underline shows as red
      break;
    case 5:
      blink = true;
      break;
    case 7:
      *foreground = 0, *background = 7;
      bold = blink = false;
      break;
    case 8:
      *foreground = 0, *background = 0;
      bold = blink = false;
      break;
    default:
      if (value >= 30 && value <= 37) *foreground = kPcColour[value - 30];
      if (value >= 40 && value <= 47) *background = kPcColour[value - 40];
  }
}

// A colour code's work on the attribute: bold and blink are taken out of it
// at the start and put back, as the parameters left them, at the end.
struct Graphics {
  uint8_t foreground, background;
};

Graphics StartGraphics(Pen pen) {
  uint8_t attribute = pen.attribute;
  if (pen.blink) attribute &= 0x7F;
  if (pen.bold) attribute &= 0xF7;
  return Graphics{static_cast<uint8_t>(attribute % 16), static_cast<uint8_t>(attribute / 16)};
}

void EndGraphics(Pen pen, Graphics graphics) {
  // Or'ed, not added: intensity or blink already in the colour stays as it
  // is instead of carrying into the next bits.
  uint8_t attribute = static_cast<uint8_t>(16 * graphics.background + graphics.foreground);
  if (pen.bold) attribute |= 8;
  if (pen.blink) attribute |= 128;
  pen.attribute = attribute;
}

// Runs each value of a colour code's `parameters` ("1;33;40") on bold,
// blink and `graphics`; true when one of them resets every part (0, 7, 8).
bool RunGraphicsValues(bool& bold, bool& blink, std::string_view parameters,
                       Graphics* graphics) {
  bool reset = false;
  for (;;) {
    size_t semicolon = parameters.find(';');
    auto value = static_cast<uint8_t>(TextValue(parameters.substr(0, semicolon)));
    Sgr(bold, blink, value, &graphics->foreground, &graphics->background);
    reset = reset || value == 0 || value == 7 || value == 8;
    if (semicolon == std::string_view::npos) return reset;
    parameters.remove_prefix(semicolon + 1);
  }
}

// A code no longer than this, holding no line end, reaches the local screen
// whole through the line cutting; any other may be cut into text there.
constexpr size_t kLongestWholeCode = 40;
bool KeptWhole(std::string_view code) {
  return code.size() <= kLongestWholeCode && code.find_first_of("\r\n") == std::string_view::npos;
}

void SetGraphics(Pen pen, std::string_view parameters) {
  Graphics graphics = StartGraphics(pen);
  RunGraphicsValues(pen.bold, pen.blink, parameters, &graphics);
  EndGraphics(pen, graphics);
}

// The commonest code of all, a colour code of one- or two-digit parameters
// (ESC "[1;33;40m"), read and run in one pass over its bytes from text[at].
// 0 when the code is of any other form and is left to the general path;
// otherwise its length.
size_t RunUsualColourCode(Pen pen, std::string_view text, size_t at) {
  constexpr size_t kMostValues = 16;
  uint8_t values[kMostValues];
  size_t count = 0, digits = 0;
  uint8_t value = 0;
  for (size_t end = at + 2; end < text.size(); ++end) {
    uint8_t byte = ByteAt(text, end);
    if (byte >= '0' && byte <= '9') {
      if (++digits > 2) return 0;
      value = static_cast<uint8_t>(value * 10 + (byte - '0'));
      continue;
    }
    if ((byte != ';' && byte != 'm') || count == kMostValues) return 0;
    values[count++] = value;
    value = 0, digits = 0;
    if (byte == 'm') {
      Graphics graphics = StartGraphics(pen);
      for (size_t i = 0; i < count; ++i)
        Sgr(pen.bold, pen.blink, values[i], &graphics.foreground, &graphics.background);
      EndGraphics(pen, graphics);
      return end - at + 1;
    }
  }
  return 0;
}

// One whole sequence: ESC "[", its parameters and its final letter.
void RunAnsiCode(LocalConsole& screen, Pen pen, std::string_view code) {
  std::string_view parameters = code.substr(2, code.size() - 3);
  char final_letter = code.back();
  switch (final_letter) {
    case 'H':
    case 'f':
      PlaceCursor(screen, parameters);
      break;
    case 'A':
    case 'B':
    case 'C':
    case 'D':
      StepCursor(screen, parameters, final_letter);
      break;
    case 'J':
      screen.ClearWindow(pen.attribute);
      break;
    case 'K':
      screen.ClearToEndOfLine(pen.attribute);
      break;
    case 's':
      screen.SaveCursor();
      break;
    case 'u':
      screen.RestoreCursor();
      break;
    case 'm':
      SetGraphics(pen, parameters);
      break;
  }
}

// One whole code: ^V and its code byte with their operands, or ^Y.
void RunAvatarCode(LocalConsole& screen, Pen pen, bool bell, std::string_view code) {
  if (ByteAt(code, 0) == kAvatarRepeat) {
    for (int i = 0; i < ByteAt(code, 2); ++i) WriteLocal(screen, pen, bell, ByteAt(code, 1));
    return;
  }
  switch (ByteAt(code, 1)) {
    case 1:
      pen.attribute = ByteAt(code, 2);
      break;
    case 2:
      pen.blink = true;
      pen.attribute |= 128;
      break;
    case 3:
      screen.StepCursor(0, -1);
      break;
    case 4:
      screen.StepCursor(0, 1);
      break;
    case 5:
      screen.StepCursor(-1, 0);
      break;
    case 6:
      screen.StepCursor(1, 0);
      break;
    case 7:
      screen.ClearToEndOfLine(pen.attribute);
      break;
    case 8:
      screen.SetCursor(ByteAt(code, 3), ByteAt(code, 2));
      break;
  }
}

}  // namespace

void RenderPlain(LocalConsole& screen, Pen pen, bool bell, std::string_view text) {
  WriteLocal(screen, pen, bell, text);
}

void RenderAnsi(LocalConsole& screen, Pen pen, bool bell, std::string_view text) {
  // Text between the codes is written a run at a time, up to the next ESC
  // or, with the bell off, the next BEL, which is left out.
  size_t at = 0;
  while (at < text.size()) {
    size_t end = at;
    while (end < text.size() && ByteAt(text, end) != kEsc && (bell || ByteAt(text, end) != kBel))
      ++end;
    if (end > at) screen.Write(text.substr(at, end - at), pen.attribute);
    if (end == text.size()) return;
    if (ByteAt(text, end) == kBel) {
      at = end + 1;
      continue;
    }
    if (end + 1 < text.size() && text[end + 1] == '[') {
      if (size_t length = RunUsualColourCode(pen, text, end)) {
        at = end + length;
        continue;
      }
    }
    Piece piece = AnsiPiece(text, end);
    std::string_view bytes = text.substr(end, piece.length);
    if (piece.kind == PieceKind::kCode) {
      RunAnsiCode(screen, pen, bytes);
    } else {
      WriteLocal(screen, pen, bell, bytes);
    }
    at = end + piece.length;
  }
}

void RenderAvatar(LocalConsole& screen, Pen pen, bool bell, std::string_view text) {
  // Text between the codes (and form feeds) is written a run at a time.
  size_t run = 0;
  for (size_t at = 0; at < text.size();) {
    Piece piece = AvatarPieceAt(text, at);
    bool form_feed = piece.length == 1 && ByteAt(text, at) == kFf;
    if (piece.kind != PieceKind::kCode && !form_feed) {
      at += piece.length;
      continue;
    }
    if (at > run) WriteLocal(screen, pen, bell, text.substr(run, at - run));
    if (form_feed) {
      pen.attribute = 3;  // cyan on black
      screen.ClearWindow(pen.attribute);
    } else {
      RunAvatarCode(screen, pen, bell, text.substr(at, piece.length));
    }
    at += piece.length;
    run = at;
  }
  if (text.size() > run) WriteLocal(screen, pen, bell, text.substr(run));
}

AnsiColourReading::AnsiColourReading(Pen pen) : bold_(pen.bold), blink_(pen.blink) {
  Graphics graphics = StartGraphics(pen);
  foreground_ = graphics.foreground;
  background_ = graphics.background;
}

void AnsiColourReading::Run(std::string_view code) {
  if (!KeptWhole(code)) {
    failed_ = true;
    return;
  }
  if (code.back() != 'm') return;
  Graphics graphics{foreground_, background_};
  RunGraphicsValues(bold_, blink_, code.substr(2, code.size() - 3), &graphics);
  foreground_ = graphics.foreground, background_ = graphics.background;
}

void AnsiColourReading::Open(std::string_view bytes) {
  open_.assign(bytes.substr(0, kLongestWholeCode + 1));
  open_length_ = bytes.size();
  open_line_end_ = bytes.find_first_of("\r\n") != std::string_view::npos;
}

void AnsiColourReading::Read(std::string_view piece) {
  if (failed_ || piece.empty()) return;
  size_t at = 0;
  if (open_length_ > 0) {
    // The code begun in the last piece: a lone ESC is one only before "[".
    if (open_length_ == 1 && piece.front() != '[') {
      open_length_ = 0;
    } else {
      size_t end = open_length_ == 1 ? 1 : 0;
      while (end < piece.size() && !IsFinalLetter(ByteAt(piece, end))) ++end;
      std::string_view part = piece.substr(0, std::min(end + 1, piece.size()));
      if (open_.size() <= kLongestWholeCode)
        open_.append(part.substr(0, kLongestWholeCode + 1 - open_.size()));
      open_length_ += part.size();
      open_line_end_ = open_line_end_ || part.find_first_of("\r\n") != std::string_view::npos;
      if (end == piece.size()) return;  // still open
      if (open_line_end_ || open_length_ > kLongestWholeCode) {
        failed_ = true;
        return;
      }
      Run(open_);
      open_length_ = 0;
      at = end + 1;
      if (failed_) return;
    }
  }
  while ((at = piece.find(static_cast<char>(kEsc), at)) != std::string_view::npos) {
    if (at + 1 == piece.size()) {
      Open(piece.substr(at));
      return;
    }
    if (piece[at + 1] != '[') {
      ++at;  // text
      continue;
    }
    size_t end = at + 2;
    while (end < piece.size() && !IsFinalLetter(ByteAt(piece, end))) ++end;
    if (end == piece.size()) {
      Open(piece.substr(at));
      return;
    }
    Run(piece.substr(at, end - at + 1));
    if (failed_) return;
    at = end + 1;
  }
}

bool AnsiColourReading::Settle(Pen pen) const {
  // A code still open at the end is text, as a code cut off by the end is.
  if (failed_) return false;
  pen.bold = bold_;
  pen.blink = blink_;
  EndGraphics(pen, Graphics{foreground_, background_});
  return true;
}

Piece AnsiPieceAt(std::string_view line, size_t at) { return AnsiPiece(line, at); }

Piece AvatarPieceAt(std::string_view line, size_t at) {
  switch (ByteAt(line, at)) {
    case kAvatarRepeat:
      return CodeOf(line, at, 3);
    case kAvatarCode:
      break;
    default:
      return Piece{PieceKind::kText, 1};
  }
  if (at + 1 == line.size()) return Piece{PieceKind::kCutCode, 1};
  switch (ByteAt(line, at + 1)) {
    case 1:
      return CodeOf(line, at, 3);
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
    case 7:
      return Piece{PieceKind::kCode, 2};
    case 8:
      return CodeOf(line, at, 4);
    default:
      return Piece{PieceKind::kText, 2};
  }
}

bool SettleAnsiColours(Pen pen, std::string_view tail, bool whole) {
  // Where the reading starts for certain outside any code: the start of the
  // whole text, or else the first ESC with a final letter between it and the
  // ESC before (every code begun earlier has ended there at the latest).
  size_t at = std::string_view::npos;
  if (whole) {
    at = 0;
  } else {
    for (size_t before = tail.find(static_cast<char>(kEsc)); before != std::string_view::npos;) {
      size_t next = tail.find(static_cast<char>(kEsc), before + 1);
      if (next == std::string_view::npos) break;
      if (std::any_of(tail.begin() + static_cast<std::ptrdiff_t>(before) + 1,
                      tail.begin() + static_cast<std::ptrdiff_t>(next),
                      [](char c) { return IsFinalLetter(static_cast<uint8_t>(c)); })) {
        at = next;
        break;
      }
      before = next;
    }
    if (at == std::string_view::npos) return false;
  }
  // From there the codes are read as the renderer reads them, on a copy of
  // the pen; what came before counts only for the whole text, or until a
  // reset sets every part of it.
  bool bold = pen.bold, blink = pen.blink;
  Graphics graphics = StartGraphics(pen);
  bool settled = whole;
  while ((at = tail.find(static_cast<char>(kEsc), at)) != std::string_view::npos) {
    Piece piece = AnsiPiece(tail, at);
    if (piece.kind == PieceKind::kCutCode) break;  // cut off by the end: text
    std::string_view code = tail.substr(at, piece.length);
    at += piece.length;
    if (piece.kind == PieceKind::kText) continue;
    if (!KeptWhole(code)) return false;
    if (code.back() != 'm') continue;
    if (RunGraphicsValues(bold, blink, code.substr(2, code.size() - 3), &graphics)) settled = true;
  }
  if (!settled) return false;
  pen.bold = bold;
  pen.blink = blink;
  EndGraphics(pen, graphics);
  return true;
}

std::optional<size_t> AnsiLastScreensStart(Pen pen, std::string_view tail, bool whole, int rows) {
  // Every row the window held before has left it once the cursor, wherever
  // it was, has reached the bottom row (rows - 1 line feeds at most) and
  // `rows` more line feeds have scrolled it: from the first CR on (which
  // puts the cursor in the same column whatever came before) drawing from
  // the place and drawing all of it then go on alike.
  const size_t wanted = 2 * static_cast<size_t>(rows) + 1;
  size_t start = tail.size();
  for (size_t feeds = 0; feeds < wanted + 4; ++feeds) {
    if (start == 0) return std::nullopt;
    start = tail.rfind(static_cast<char>(kLf), start - 1);
    if (start == std::string_view::npos) return std::nullopt;
  }
  ++start;
  // No code begun before the place runs on past it: the last ESC before it
  // has a final letter after it, before the place (or there is none at all).
  size_t esc = tail.rfind(static_cast<char>(kEsc), start - 1);
  size_t from = esc == std::string_view::npos ? 0 : esc + 2;
  bool sure = esc == std::string_view::npos && whole;
  for (size_t at = from; !sure && at < start; ++at) sure = IsFinalLetter(ByteAt(tail, at));
  if (!sure) return std::nullopt;
  // After it, codes that keep the cursor in its row and are kept whole by
  // the line cutting, and the line feeds wanted after the first CR.
  constexpr std::string_view kMoving = "ABHJfsu";
  size_t feeds = 0;
  bool cr = false;
  for (size_t at = start; at < tail.size();) {
    uint8_t byte = ByteAt(tail, at);
    if (byte == kEsc) {
      Piece piece = AnsiPiece(tail, at);
      if (piece.kind == PieceKind::kCutCode) break;  // cut off by the end: text
      if (piece.kind == PieceKind::kCode) {
        std::string_view code = tail.substr(at, piece.length);
        if (!KeptWhole(code) || kMoving.find(code.back()) != std::string_view::npos)
          return std::nullopt;
        at += piece.length;
        continue;
      }
    }
    if (byte == kCr) cr = true;
    if (byte == kLf && cr) ++feeds;
    ++at;
  }
  if (feeds < wanted) return std::nullopt;
  if (!SettleAnsiColours(pen, tail.substr(0, start), whole)) return std::nullopt;
  return start;
}

}  // namespace zorpy
