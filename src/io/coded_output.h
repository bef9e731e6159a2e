// Lines that already hold terminal codes (ANSI or AVATAR), from the door's
// own screens or a display file: they go to the caller byte for byte, and to
// the local screen through its interpreter (io/screen/local_render.h), with the
// run's colour state, on the screens a call names.
#ifndef ZORPY_IO_CODED_OUTPUT_H_
#define ZORPY_IO_CODED_OUTPUT_H_

#include <cstdint>
#include <string_view>

#include "io/console_output.h"
#include "io/layer.h"
#include "io/screen/local_render.h"

namespace zorpy {

// In ANSI emulation: renders `text` on the local screen, sends it unchanged
// to the caller, then `lines` line ends, on the screens `to` names. In any
// other emulation LastError 10 and nothing is written.
void OutAnsiLine(Layer& io, std::string_view text, int lines, To to);
// The same for AVATAR codes in AVATAR emulation.
void OutAvatarLine(Layer& io, std::string_view text, int lines, To to);
// The two to both screens.
inline void OutAnsiLine(Layer& io, std::string_view text, int lines) {
  OutAnsiLine(io, text, lines, To::kBoth);
}
inline void OutAvatarLine(Layer& io, std::string_view text, int lines) {
  OutAvatarLine(io, text, lines, To::kBoth);
}

// A line of the door's own ANSI screens: OutAnsiLine with one line end.
inline void SayCodedLine(Layer& io, std::string_view text) { OutAnsiLine(io, text, 1); }

// The run's colour state as the local interpreter writes with it: the local
// attribute, BoldOn and BlinkOn.
Pen LocalPen(LocalConsole& screen, DoorState& state);

// Moves the local cursor `count` places left, right, up or down (letter L, R,
// U or D in either case), clamped to the 80x25 screen; a row outside the
// text window leaves the cursor where it was. LastError 11 for another letter.
void MoveCursor(LocalConsole& screen, DoorState& state, uint8_t count, char letter);

}  // namespace zorpy

#endif  // ZORPY_IO_CODED_OUTPUT_H_
