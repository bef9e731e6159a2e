// Another board's text (a name, a one-liner) made fit for the wall: in code
// page 437, with nothing a terminal would act on. Pipe colour codes give the
// text its colour or are dropped, never shown; ANSI sequences, control
// bytes and characters the code page lacks are dropped; the text is cut to
// a width.
#ifndef ZORPY_TOOL_BOARD_TEXT_H_
#define ZORPY_TOOL_BOARD_TEXT_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zorpy {

// How a message's bytes are to be read, from its CHRS kludge.
enum class TextCharset { kCp437, kUtf8, kLatin1 };

// The CHRS kludge's value ("CP437 2", "UTF-8 4", "LATIN-1 2"): UTF-8,
// Latin-1 (ISO 8859-1) or else code page 437, which is what boards write
// (CP850 and the like are read as it). Without the kludge, a text that is
// well-formed UTF-8 with characters beyond ASCII is taken as UTF-8.
TextCharset CharsetOf(std::optional<std::string_view> chrs, std::string_view text);

struct BoardText {
  std::string text;    // code page 437: bytes 32-126 and 128-254 only
  uint8_t colour = 0;  // 1 to 15, or 0 when no code gave one
};

// `bytes` as the wall shows them, read in `charset`: "|00" to "|15" set the
// foreground (the one in effect at the first character that is not a blank
// is the colour; black counts as none) and "|16" to "|31" the background,
// and all of them are dropped; ESC and the sequence it begins, and every
// other control byte, DEL and 255 are dropped, a tab becoming a blank;
// blanks at either end go, and the rest is cut to `width` characters.
BoardText WallTextOf(std::string_view bytes, TextCharset charset, size_t width);

}  // namespace zorpy

#endif  // ZORPY_TOOL_BOARD_TEXT_H_
