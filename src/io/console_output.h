// Output to both screens at once: the local screen, and the caller's terminal
// in its emulation (plain, ANSI or AVATAR). Colours and places are given in
// PC terms and turned into the caller's codes here.
#ifndef ZORPY_IO_CONSOLE_OUTPUT_H_
#define ZORPY_IO_CONSOLE_OUTPUT_H_

#include <cstdint>
#include <string_view>

#include "io/layer.h"

namespace zorpy {

// Where one call's output goes: both screens, or only the caller's or the
// sysop's, each as LocalEcho and RemoteOutput allow. The settings are never
// changed for a call.
enum class To { kBoth, kCaller, kSysop };

// Whether output sent `to` reaches the sysop's screen, or the caller.
bool ReachesSysop(const DoorSettings& settings, To to);
bool ReachesCaller(const DoorSettings& settings, const CallerLine& line, To to);

void OutText(Layer& io, std::string_view text, To to = To::kBoth);
// The text, then `lines` line ends.
void OutLine(Layer& io, std::string_view text, int lines, To to = To::kBoth);
// As OutLine, to the caller only.
inline void OutRemote(Layer& io, std::string_view text, int lines) {
  OutLine(io, text, lines, To::kCaller);
}
void ClearScreen(Layer& io);
// ANSI and AVATAR only; LastError 10 in plain emulation.
void GotoXY(Layer& io, uint8_t column, uint8_t row);
// A colour number: foreground + 16 x background + 128 for blink.
void SetColor(Layer& io, uint8_t colour);
void SetBackground(Layer& io, uint8_t background);

inline void Say(Layer& io, std::string_view text) { OutText(io, text); }
inline void SayLine(Layer& io, std::string_view text) { OutLine(io, text, 1); }

}  // namespace zorpy

#endif  // ZORPY_IO_CONSOLE_OUTPUT_H_
