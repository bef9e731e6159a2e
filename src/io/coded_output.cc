/*
 * Draws and sends lines that already hold terminal codes by one path: the link and the emulation
 * are checked, the matching interpreter draws on the local screen, and the caller gets the same
 * bytes. The two public calls differ in the emulation they demand and the interpreter they hand
 * over.
 */
#include "io/coded_output.h"

#include "io/ready_check.h"

namespace zorpy {

namespace {

using Render = void (*)(LocalConsole&, Pen, bool, std::string_view);

void OutCodedLine(Layer& io, std::string_view text, int lines, To to, uint8_t emulation,
                  Render render) {
  if (!ReadyCheck(io)) return;
  if (io.info.Emulation != emulation) {
    io.state.LastError = kWrongEmulation;
    return;
  }
  bool echo = ReachesSysop(io.settings, to);
  if (echo) render(io.screen, LocalPen(io.screen, io.state), io.settings.LocalBell, text);
  if (to != To::kSysop) OutRemote(io, text, lines);
  if (echo) {
    for (int i = 0; i < lines; ++i) io.screen.Write("\r\n");
  }
}

}  // namespace

// The interpreter's colour changes land in these three fields, so a colour set in one line runs on
// into the next.
Pen LocalPen(LocalConsole& screen, DoorState& state) {
  return Pen{screen.attribute, state.BoldOn, state.BlinkOn};
}

void OutAnsiLine(Layer& io, std::string_view text, int lines, To to) {
  OutCodedLine(io, text, lines, to, kAnsi, RenderAnsi);
}

void OutAvatarLine(Layer& io, std::string_view text, int lines, To to) {
  OutCodedLine(io, text, lines, to, kAvatar, RenderAvatar);
}

void MoveCursor(LocalConsole& screen, DoorState& state, uint8_t count, char letter) {
  switch (letter) {
    case 'L':
    case 'l':
      // `count` widens to int before the minus, so 200 becomes -200 and does not wrap.
      screen.StepCursor(-count, 0);
      break;
    case 'R':
    case 'r':
      screen.StepCursor(count, 0);
      break;
    case 'D':
    case 'd':
      screen.StepCursor(0, count);
      break;
    case 'U':
    case 'u':
      screen.StepCursor(0, -count);
      break;
    default:
      state.LastError = kBadDirection;
  }
}

}  // namespace zorpy
