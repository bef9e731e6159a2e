// Code page 437, the PC's character set, as Unicode: the glyph a byte shows
// on the sysop's terminal (1-31 and 127 as the PC's symbols, 0 and 255 as
// blanks), and the byte a typed character stands for, where there is one.
#ifndef ZORPY_HOST_CP437_H_
#define ZORPY_HOST_CP437_H_

#include <cstdint>
#include <optional>
#include <string>

namespace zorpy {

// The character shown for a screen byte.
char32_t Cp437Glyph(uint8_t byte);

// The byte for a typed character: ASCII as itself, other characters by the
// upper half of the code page. Symbols that stand for control bytes (1-31,
// 127) are not keys and have none.
std::optional<uint8_t> Cp437Byte(char32_t character);

// Appends the UTF-8 bytes of a character of the Basic Multilingual Plane.
void AppendUtf8(std::string& out, char32_t character);

}  // namespace zorpy

#endif  // ZORPY_HOST_CP437_H_
