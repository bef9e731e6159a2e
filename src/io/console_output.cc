/*
 * Writes plain text, cursor moves and colours to the sysop's local screen and to the caller,
 * turning moves and colours into ANSI or AVATAR codes by the link's emulation. Each call passes
 * the ready check before it writes anything. The colour state is shared between calls: setting a
 * colour records what the caller's terminal now shows, and the next change is worked out from that
 * record.
 */
#include "io/console_output.h"

#include <string>

#include "io/char_codes.h"
#include "io/ready_check.h"
#include "io/text.h"

namespace zorpy {

namespace {

// Indexed by attribute colour, where blue is 1 and red is 4; ANSI numbers them the other way
// round, 34 and 31. Dark colours begin with a reset, which is what takes bold off again. Each
// entry ends in ";" because a background follows.
constexpr std::string_view kForegroundText[16] = {
    "0;30;", "0;34;", "0;32;", "0;36;", "0;31;", "0;35;", "0;33;", "0;",
    "1;30;", "1;34;", "1;32;", "1;36;", "1;31;", "1;35;", "1;33;", "1;37;"};
constexpr std::string_view kBackgroundText[8] = {"40", "44", "42", "46",
                                                 "41", "45", "43", "47"};

// From a steady 7, number 158 splits into blink, foreground 14 and background 1, and sends ESC
// "[1;33;44;5m". The background goes out with every change, since a reset in the foreground text
// would have cleared it.
void SetColorAnsi(Layer& io, uint8_t number) {
  DoorState& state = io.state;
  std::string sequence = {kEsc, '['};
  // Blink is ended by a full reset, which also loses the foreground.
  if (state.BlinkOn) sequence += "0;";
  state.BlinkOn = number >= 128;
  if (state.BlinkOn) number -= 128;
  uint8_t foreground = number % 16, background = (number / 16) % 8;
  if (foreground != state.CurrentForeground) sequence += kForegroundText[foreground];
  sequence += kBackgroundText[background];
  if (state.BlinkOn) sequence += ";5";
  sequence += 'm';
  OutRemote(io, sequence, 0);
  uint8_t blink = state.BlinkOn ? 128 : 0;
  // Storing blink with the foreground makes it 128 or more, so the next call finds it different
  // from any foreground of 0 to 15 and sends the colour again after the reset.
  state.CurrentForeground = static_cast<uint8_t>(foreground + blink);
  io.screen.attribute = static_cast<uint8_t>(number + blink);
}

void SetColorAvatar(Layer& io, uint8_t number) {
  DoorState& state = io.state;
  state.BlinkOn = number >= 128;
  if (state.BlinkOn) number -= 128;
  // The attribute goes out without its blink bit, and blink follows as a code of its own: 158
  // sends 22 1 30, then 22 2.
  OutRemote(io, std::string{22, 1, static_cast<char>(number)}, 0);
  if (state.BlinkOn) OutRemote(io, std::string{22, 2}, 0);
  uint8_t blink = state.BlinkOn ? 128 : 0;
  state.CurrentForeground = static_cast<uint8_t>(number % 16 + blink);
  io.screen.attribute = static_cast<uint8_t>(number + blink);
}

// The text just written to the sysop's screen ended with a character in the
// window's last column, after which the local screen went on to the next row.
bool WrappedAtTheRightEdge(const Layer& io, std::string_view text, To to) {
  if (io.info.Emulation != kAnsi || !ReachesSysop(io.settings, to) || text.empty()) return false;
  // Where a display file was left undrawn, or its drawing put off may still
  // move it, the local cursor is not the caller's.
  if (io.state.CallerCursorUnsure || !io.screen.cursor_known()) return false;
  // These bytes can leave the cursor in the first column without any wrap, as "\r\n" does, so a
  // text ending in one does not count.
  uint8_t last = static_cast<uint8_t>(text.back());
  bool acts = last == '\r' || last == '\n' || last == '\b' || last == kBel;
  return !acts && io.screen.ScreenColumn() == io.screen.window_left();
}

}  // namespace

bool ReachesSysop(const DoorSettings& settings, To to) {
  return to != To::kCaller && settings.LocalEcho;
}

bool ReachesCaller(const DoorSettings& settings, const CallerLine& line, To to) {
  return to != To::kSysop && settings.RemoteOutput && line.Live();
}

void OutText(Layer& io, std::string_view text, To to) {
  if (!ReadyCheck(io)) return;
  // The local screen is written first because the wrap test below reads where that write left its
  // cursor.
  if (ReachesSysop(io.settings, to)) {
    bool bell = io.settings.LocalBell;
    for (char c : text) {
      if (static_cast<uint8_t>(c) != kBel || bell) io.screen.Write(static_cast<uint8_t>(c));
    }
  }
  if (ReachesCaller(io.settings, io.line, to) && !text.empty()) {
    io.line.Send(text);
    if (WrappedAtTheRightEdge(io, text, to)) {
      // A PC terminal has moved to the next row after the last column; a
      // VT-style terminal waits in that column for the next character. The
      // cursor is put where both then agree it is.
      io.line.Send("\x1b[" + DecimalText(io.screen.ScreenRow()) + ";1H");
    }
  }
}

void OutLine(Layer& io, std::string_view text, int lines, To to) {
  OutText(io, text, to);
  // OutText returns nothing, so a refusal shows only in LastError.
  if (io.state.LastError == kNotOpen) return;
  for (int i = 0; i < lines; ++i) {
    if (ReachesSysop(io.settings, to)) io.screen.Write("\r\n");
    // Asked again for each line end, so a line that goes dead part-way is sent no more.
    if (ReachesCaller(io.settings, io.line, to)) io.line.Send("\r\n");
  }
}

void ClearScreen(Layer& io) {
  if (!ReadyCheck(io)) return;
  io.screen.ClearWindow();
  io.state.CallerCursorUnsure = false;
  // ESC "[2J" alone need not move the cursor, so ESC "[H" takes it home.
  OutRemote(io, io.info.Emulation == kAnsi ? std::string_view("\x1b[2J\x1b[H")
                                           : std::string_view("\f"),
            0);
}

// Both code sets take the row first: column 10, row 5 goes out as ESC "[5;10H". Plain emulation
// returns before the local cursor moves, so the two screens stay in step.
void GotoXY(Layer& io, uint8_t column, uint8_t row) {
  if (!ReadyCheck(io)) return;
  switch (io.info.Emulation) {
    case kAnsi:
      OutRemote(io, std::string{kEsc, '['} + DecimalText(row) + ";" +
                        DecimalText(column) + "H",
                0);
      break;
    case kAvatar:
      OutRemote(io, std::string{22, 8, static_cast<char>(row), static_cast<char>(column)},
                0);
      break;
    default:
      io.state.LastError = kWrongEmulation;
      return;
  }
  io.screen.SetCursor(column, row);
}

void SetColor(Layer& io, uint8_t colour) {
  if (!ReadyCheck(io)) return;
  switch (io.info.Emulation) {
    case kAnsi:
      SetColorAnsi(io, colour);
      break;
    case kAvatar:
      SetColorAvatar(io, colour);
      break;
    default:
      // The local colour may still change here, but the error is set either way.
      if (!io.settings.PlainIgnoresColour) io.screen.attribute = colour;
      io.state.LastError = kWrongEmulation;
  }
}

// CurrentForeground carries the blink bit, so a background of 0 to 7 keeps blink: 16 * 1 + 142 is
// 158.
void SetBackground(Layer& io, uint8_t background) {
  SetColor(io, static_cast<uint8_t>(16 * background + io.state.CurrentForeground));
}

}  // namespace zorpy
