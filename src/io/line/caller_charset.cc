#include "io/line/caller_charset.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>

#include "host/cp437.h"

namespace zorpy {

namespace {

// Every byte's UTF-8 form, padded to four bytes so that one copy of a fixed
// size takes any of them.
struct Utf8Forms {
  std::array<std::array<char, 4>, 256> bytes{};
  std::array<uint8_t, 256> length{};
};

Utf8Forms MakeForms() {
  Utf8Forms forms;
  for (int byte = 0; byte < 256; ++byte) {
    char32_t c = byte < 128 ? static_cast<char32_t>(byte) : Cp437Glyph(static_cast<uint8_t>(byte));
    std::string form;
    AppendUtf8(form, c);
    form.copy(forms.bytes[byte].data(), form.size());
    forms.length[byte] = static_cast<uint8_t>(form.size());
  }
  return forms;
}

const Utf8Forms& Forms() {
  static const Utf8Forms forms = MakeForms();
  return forms;
}

}  // namespace

std::optional<CallerCharset> ParseCharset(std::string_view name) {
  std::string lower(name);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (lower == "cp437") return CallerCharset::kCp437;
  if (lower == "utf-8" || lower == "utf8") return CallerCharset::kUtf8;
  if (lower == "auto") return CallerCharset::kAuto;
  return std::nullopt;
}

std::string_view Cp437ToUtf8(std::string_view bytes, std::string& buffer) {
  const Utf8Forms& forms = Forms();
  // Three bytes at most for each, and room for the last copy's padding. The
  // buffer only grows, so that it is not cleared for every call.
  size_t most = bytes.size() * 3 + 1;
  if (buffer.size() < most) buffer.resize(most);
  char* to = buffer.data();
  for (unsigned char byte : bytes) {
    std::memcpy(to, forms.bytes[byte].data(), 4);
    to += forms.length[byte];
  }
  return std::string_view(buffer.data(), static_cast<size_t>(to - buffer.data()));
}

int Utf8SequenceLength(uint8_t lead) {
  if (lead >= 0xc2 && lead <= 0xdf) return 2;
  if (lead >= 0xe0 && lead <= 0xef) return 3;
  if (lead >= 0xf0 && lead <= 0xf4) return 4;
  return 1;
}

uint8_t Utf8Key(std::string_view sequence) {
  uint8_t lead = static_cast<uint8_t>(sequence.front());
  int length = Utf8SequenceLength(lead);
  if (static_cast<int>(sequence.size()) != length || length == 1) return lead;
  char32_t c = lead & (0x7f >> length);
  for (unsigned char byte : sequence.substr(1)) {
    if ((byte & 0xc0) != 0x80) return lead;
    c = c << 6 | (byte & 0x3f);
  }
  // An overlong form of an ASCII character is not that character.
  if (c < 0x80) return lead;
  return Cp437Byte(c).value_or(lead);
}

}  // namespace zorpy
