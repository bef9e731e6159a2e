/*
 * Converts between code page 437 bytes and Unicode with two tables and the ASCII range between
 * them, and encodes the result as UTF-8. The upper table serves both directions: indexed by byte
 * for display, searched by character for typing. The lower one is for display only.
 */
#include "host/cp437.h"

#include <algorithm>
#include <array>

namespace zorpy {

namespace {

// Bytes 0-31 and 127-255; 32-126 are ASCII.
constexpr std::array<char32_t, 32> kLow = {
    U' ', U'☺', U'☻', U'♥', U'♦', U'♣', U'♠', U'•',
    U'◘', U'○', U'◙', U'♂', U'♀', U'♪', U'♫', U'☼',
    U'►', U'◄', U'↕', U'‼', U'¶', U'§', U'▬', U'↨',
    U'↑', U'↓', U'→', U'←', U'∟', U'↔', U'▲', U'▼'};

// Indexed by byte - 128, so the order is the code page itself; a moved entry would change both
// what is shown and what a typed character becomes.
constexpr std::array<char32_t, 128> kHigh = {
    U'Ç', U'ü', U'é', U'â', U'ä', U'à', U'å', U'ç',  // 128
    U'ê', U'ë', U'è', U'ï', U'î', U'ì', U'Ä', U'Å',
    U'É', U'æ', U'Æ', U'ô', U'ö', U'ò', U'û', U'ù',  // 144
    U'ÿ', U'Ö', U'Ü', U'¢', U'£', U'¥', U'₧', U'ƒ',
    U'á', U'í', U'ó', U'ú', U'ñ', U'Ñ', U'ª', U'º',  // 160
    U'¿', U'⌐', U'¬', U'½', U'¼', U'¡', U'«', U'»',
    U'░', U'▒', U'▓', U'│', U'┤', U'╡', U'╢', U'╖',  // 176
    U'╕', U'╣', U'║', U'╗', U'╝', U'╜', U'╛', U'┐',
    U'└', U'┴', U'┬', U'├', U'─', U'┼', U'╞', U'╟',  // 192
    U'╚', U'╔', U'╩', U'╦', U'╠', U'═', U'╬', U'╧',
    U'╨', U'╤', U'╥', U'╙', U'╘', U'╒', U'╓', U'╫',  // 208
    U'╪', U'┘', U'┌', U'█', U'▄', U'▌', U'▐', U'▀',
    U'α', U'ß', U'Γ', U'π', U'Σ', U'σ', U'µ', U'τ',  // 224
    U'Φ', U'Θ', U'Ω', U'δ', U'∞', U'φ', U'ε', U'∩',
    U'≡', U'±', U'≥', U'≤', U'⌠', U'⌡', U'÷', U'≈',  // 240
    U'°', U'∙', U'·', U'√', U'ⁿ', U'²', U'■', U' '};

}  // namespace

char32_t Cp437Glyph(uint8_t byte) {
  if (byte < 32) return kLow[byte];
  if (byte == 127) return U'⌂';
  if (byte < 127) return byte;
  return kHigh[byte - 128];
}

std::optional<uint8_t> Cp437Byte(char32_t character) {
  // Control codes pass through as well, so a typed carriage return stays 13.
  if (character < 128) return static_cast<uint8_t>(character);
  if (character == U'\u00a0') return 255;  // the no-break space
  // The blank at 255 is not searched: a typed space is ASCII.
  auto found = std::find(kHigh.begin(), kHigh.end() - 1, character);
  // The search stops one short of the table's end, so that position means not found. A typed é is
  // found at index 2 and gives 130.
  if (found == kHigh.end() - 1) return std::nullopt;
  return static_cast<uint8_t>(128 + (found - kHigh.begin()));
}

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xc0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3f));
  } else {
    // Three bytes are the longest form here, so c must stay below 0x10000. U+2500 becomes E2 94
    // 80.
    out += static_cast<char>(0xe0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (c & 0x3f));
  }
}

}  // namespace zorpy
