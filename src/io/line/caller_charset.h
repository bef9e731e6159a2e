// The caller's character set. The door's texts, screens and files are code
// page 437; a caller whose terminal wants UTF-8 gets every byte the door
// sends as the UTF-8 form of the glyph the sysop's screen shows for it, and
// a character such a caller types is taken as one key.
#ifndef ZORPY_IO_LINE_CALLER_CHARSET_H_
#define ZORPY_IO_LINE_CALLER_CHARSET_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "io/run_config.h"

namespace zorpy {

// "cp437", "utf-8" (or "utf8") and "auto", in any case; nullopt otherwise.
std::optional<CallerCharset> ParseCharset(std::string_view name);

// `bytes` in UTF-8, written into `buffer` (grown as needed, and reused): bytes
// below 128, the controls among them, stay as they are; 128 to 255 become
// their glyphs. One table lookup per byte. The view is into `buffer`.
std::string_view Cp437ToUtf8(std::string_view bytes, std::string& buffer);

// The number of bytes in the UTF-8 character that `lead` begins: 1 for
// ASCII and for any byte that cannot begin a longer one, else 2 to 4.
int Utf8SequenceLength(uint8_t lead);

// The key the bytes of one UTF-8 character (at least one) stand for: an
// ASCII byte itself; a longer character its code page 437 byte where there
// is one, else its first byte, never ASCII, so that it is never typed text.
// A broken or cut-short sequence gives its first byte.
uint8_t Utf8Key(std::string_view sequence);

}  // namespace zorpy

#endif  // ZORPY_IO_LINE_CALLER_CHARSET_H_
