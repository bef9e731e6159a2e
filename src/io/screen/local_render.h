// The local screen's reading of lines that already hold terminal codes: a
// small interpreter of a fixed subset of ANSI and of AVATAR, writing on the
// LocalConsole model alone, with a Pen: the attribute its cells get and the
// bold and blink ANSI's colour codes add to it. It never reads past the end
// of the line it is given; a code cut off by the line's end is shown as text.
// It knows nothing of the caller, the run's state or LastError.
#ifndef ZORPY_IO_SCREEN_LOCAL_RENDER_H_
#define ZORPY_IO_SCREEN_LOCAL_RENDER_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <optional>
#include <string_view>

#include "io/screen/local_console.h"

namespace zorpy {

// What a rendering writes with and changes, by reference: the run's own
// colour state (the local attribute, BoldOn and BlinkOn), or a drawing's
// copy of it.
struct Pen {
  uint8_t& attribute;
  bool& bold;
  bool& blink;
};

// Renders `text` on `screen`: plain text (BEL left out with the bell off),
// ANSI codes, or AVATAR codes.
void RenderPlain(LocalConsole& screen, Pen pen, bool bell, std::string_view text);
void RenderAnsi(LocalConsole& screen, Pen pen, bool bell, std::string_view text);
void RenderAvatar(LocalConsole& screen, Pen pen, bool bell, std::string_view text);

// Brings the pen to where rendering ANSI text that ends in `tail` would leave
// it, without drawing anything: the codes from the last reset of the colours
// (0, 7 or 8) on settle all of it, or, when `whole` says that `tail` is all
// of the text, every code of it from the pen as it stands. False, with
// nothing changed, when `tail` does not settle it for certain.
bool SettleAnsiColours(Pen pen, std::string_view tail, bool whole);

// Where drawing may start, in `tail` (the last bytes of an ANSI text, all
// of it when `whole`), so that drawing from there leaves the window's cells
// (`rows` high), the cursor and the colours as drawing all of the text would,
// whatever the screen held before: a place after which only colour codes,
// cursor steps along the row and clears to the line's end come, and enough
// line feeds to scroll every row there was out of the window, at which the
// colours are settled (SettleAnsiColours). Sets `pen` to the colours there
// and returns the place; nothing where it cannot be told for certain. The
// bells rung and the cursor saved before it are for the caller to look at.
std::optional<size_t> AnsiLastScreensStart(Pen pen, std::string_view tail, bool whole, int rows);

// The colours a whole ANSI text leaves, read in pieces as it goes by (the
// caller's copy of a display file, block by block) without drawing it: what
// SettleAnsiColours(pen, text, true) finds for the pieces joined, where the
// tail alone does not settle them.
class AnsiColourReading {
 public:
  // From the pen as it stands before the text.
  explicit AnsiColourReading(Pen pen);
  // The next bytes of the text.
  void Read(std::string_view piece);
  // Brings `pen` to where the text read so far leaves it; false, with
  // nothing changed, where SettleAnsiColours would answer false (a code the
  // line cutting may have cut into text).
  bool Settle(Pen pen) const;

 private:
  // Takes the code begun at the end of what was read, `bytes` of it so far.
  void Open(std::string_view bytes);
  void Run(std::string_view code);

  bool bold_, blink_;
  uint8_t foreground_, background_;
  bool failed_ = false;
  // A code begun and not yet ended where the last piece stopped: its bytes
  // (the first kLongestCode + 1 at most), its length, and whether it holds
  // a line end.
  std::string open_;
  size_t open_length_ = 0;
  bool open_line_end_ = false;
};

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

#endif  // ZORPY_IO_SCREEN_LOCAL_RENDER_H_
