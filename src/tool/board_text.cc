#include "tool/board_text.h"

#include "host/cp437.h"
#include "io/char_codes.h"
#include "io/line/caller_charset.h"
#include "io/text.h"

namespace zorpy {

namespace {

// One UTF-8 character from the front of `bytes`, taken off it; nullopt (one
// byte taken) for a byte that begins none, a broken or overlong form, or a
// surrogate.
std::optional<char32_t> NextUtf8(std::string_view& bytes) {
  auto lead = static_cast<uint8_t>(bytes.front());
  // Utf8SequenceLength is 1 for ASCII and for a byte that leads nothing.
  auto length = static_cast<size_t>(lead < 0x80 ? 1 : Utf8SequenceLength(lead));
  if (lead >= 0x80 && length == 1) length = 0;
  if (length == 0 || bytes.size() < length) {
    bytes.remove_prefix(1);
    return std::nullopt;
  }
  char32_t c = length == 1 ? lead : lead & (0x7f >> length);
  for (size_t i = 1; i < length; ++i) {
    auto byte = static_cast<uint8_t>(bytes[i]);
    if ((byte & 0xc0) != 0x80) {
      bytes.remove_prefix(1);
      return std::nullopt;
    }
    c = c << 6 | (byte & 0x3f);
  }
  constexpr char32_t kLeast[5] = {0, 0, 0x80, 0x800, 0x10000};
  if (c < kLeast[length] || (c >= 0xd800 && c <= 0xdfff) || c > 0x10ffff) {
    bytes.remove_prefix(1);
    return std::nullopt;
  }
  bytes.remove_prefix(length);
  return c;
}

bool IsUtf8WithMoreThanAscii(std::string_view text) {
  bool beyond = false;
  while (!text.empty()) {
    auto lead = static_cast<uint8_t>(text.front());
    if (!NextUtf8(text)) return false;
    beyond = beyond || lead >= 0x80;
  }
  return beyond;
}

std::string Upper(std::string_view text) {
  std::string upper;
  for (char c : text) upper += static_cast<char>(UpperKey(static_cast<uint8_t>(c)));
  return upper;
}

// The text as code page 437 bytes: every byte as it is, Latin-1 and UTF-8
// characters as the byte of the same glyph where the code page has one.
// Characters it lacks become byte 0, which the wall never shows.
std::string AsCp437(std::string_view bytes, TextCharset charset) {
  if (charset == TextCharset::kCp437) return std::string(bytes);
  std::string out;
  while (!bytes.empty()) {
    std::optional<char32_t> c;
    if (charset == TextCharset::kUtf8) {
      c = NextUtf8(bytes);
    } else {
      c = static_cast<uint8_t>(bytes.front());
      bytes.remove_prefix(1);
    }
    // C1 controls have no glyph; below them, ASCII is itself.
    std::optional<uint8_t> byte;
    if (c && (*c < 0x80 || *c >= 0xa0)) byte = Cp437Byte(*c);
    out += static_cast<char>(byte.value_or(0));
  }
  return out;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

TextCharset CharsetOf(std::optional<std::string_view> chrs, std::string_view text) {
  if (!chrs) return IsUtf8WithMoreThanAscii(text) ? TextCharset::kUtf8 : TextCharset::kCp437;
  std::string name = Upper(chrs->substr(0, chrs->find(' ')));
  if (name == "UTF-8" || name == "UTF8") return TextCharset::kUtf8;
  if (name == "LATIN-1" || name == "ISO-8859-1" || name == "ISO8859-1")
    return TextCharset::kLatin1;
  return TextCharset::kCp437;
}

BoardText WallTextOf(std::string_view bytes, TextCharset charset, size_t width) {
  std::string cp437 = AsCp437(bytes, charset);
  std::string_view in = cp437;
  BoardText result;
  uint8_t foreground = 0;
  bool shown = false;  // a character that is not a blank has been kept
  std::string& out = result.text;
  while (!in.empty()) {
    char c = in.front();
    if (c == '|' && in.size() >= 3 && IsDigit(in[1]) && IsDigit(in[2])) {
      int code = (in[1] - '0') * 10 + (in[2] - '0');
      if (code <= 31) {
        if (code <= 15 && !shown) foreground = static_cast<uint8_t>(code);
        in.remove_prefix(3);
        continue;
      }
    }
    if (c == kEsc) {
      // ESC "[", parameters and intermediates, one final byte; ESC "]" and
      // a string up to BEL or ESC "\"; or ESC and one byte.
      in.remove_prefix(1);
      if (!in.empty() && in.front() == ']') {
        size_t end = in.find_first_of("\x07\x1b");
        in.remove_prefix(end == std::string_view::npos ? in.size() : end);
        if (!in.empty() && in.front() == '\x07') in.remove_prefix(1);
        if (in.starts_with("\x1b\\")) in.remove_prefix(2);
        continue;
      }
      if (!in.empty() && in.front() == '[') {
        in.remove_prefix(1);
        while (!in.empty() && static_cast<uint8_t>(in.front()) >= 0x20 &&
               static_cast<uint8_t>(in.front()) <= 0x3f)
          in.remove_prefix(1);
      }
      if (!in.empty()) in.remove_prefix(1);
      continue;
    }
    in.remove_prefix(1);
    auto byte = static_cast<uint8_t>(c);
    if (byte == '\t') byte = ' ';
    if (byte < 32 || byte == 127 || byte == 255) continue;
    if (byte == ' ' && out.empty()) continue;
    out += static_cast<char>(byte);
    if (byte != ' ' && !shown) {
      shown = true;
      result.colour = foreground;
    }
  }
  if (out.size() > width) out.resize(width);
  out.erase(out.find_last_not_of(' ') + 1);
  return result;
}

}  // namespace zorpy
