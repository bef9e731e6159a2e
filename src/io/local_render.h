// Lines that already hold terminal codes (ANSI or AVATAR) go to the caller
// byte for byte, and to the local screen through a small interpreter of a
// fixed subset of each code set. The interpreter never reads past the end of
// the line it is given; a code cut off by the line's end is shown as text.
#ifndef ZORPY_IO_LOCAL_RENDER_H_
#define ZORPY_IO_LOCAL_RENDER_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "io/console_output.h"
#include "io/layer.h"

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

// One ANSI colour parameter: changes the foreground and background being
// built (PC colours 0-7) and BoldOn / BlinkOn.
void ApplySgr(DoorState& state, uint8_t value, uint8_t* foreground, uint8_t* background);

// Brings BoldOn, BlinkOn and the local attribute to where rendering ANSI
// text that ends in `tail` would leave them, without drawing anything: the
// codes from the last reset of the colours (0, 7 or 8) on settle all three,
// or, when `whole` says that `tail` is all of the text, every code of it
// from the state as it stands. False, with nothing changed, when `tail`
// does not settle them for certain.
bool SettleAnsiColours(Layer& io, std::string_view tail, bool whole);

// Moves the local cursor `count` places left, right, up or down (letter L, R,
// U or D in either case), clamped to the 80x25 screen; a row outside the
// text window leaves the cursor where it was. LastError 11 for another letter.
void MoveCursor(Layer& io, uint8_t count, char letter);

// How a coded line falls into pieces, so that a long line can be split
// between two codes rather than inside one: a piece is one text byte (or an
// AVATAR ^V with an unknown code byte, shown as text), a whole code, or a
// code cut off by the end of the line.
enum class PieceKind { kText, kCode, kCutCode };
struct Piece {
  PieceKind kind;
  size_t length;
};
// The piece that starts at line[at]; `at` must lie inside the line.
Piece AnsiPieceAt(std::string_view line, size_t at);
Piece AvatarPieceAt(std::string_view line, size_t at);

}  // namespace zorpy

#endif  // ZORPY_IO_LOCAL_RENDER_H_
