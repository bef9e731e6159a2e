/*
 * Builds, changes and reads byte strings with its own ASCII tests, so bytes above 127 pass through
 * as they are. The functions that repeat or pad cut what they lengthen with Fit, while the case
 * functions keep the length they are given. The conversions from a text and from a clock reading
 * work in unsigned numbers and turn signed only in the last step. Nothing is kept between calls,
 * so their order does not matter.
 */
#include "io/text.h"

#include <algorithm>

namespace zorpy {

namespace {

bool IsUpper(uint8_t c) { return c >= 'A' && c <= 'Z'; }
bool IsLower(uint8_t c) { return c >= 'a' && c <= 'z'; }
bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }

// Space and the ASCII punctuation marks, but not the tilde.
bool IsNameSeparator(uint8_t c) {
  return (c >= 32 && c <= 47) || (c >= 58 && c <= 64) || (c >= 91 && c <= 96) ||
         (c >= 123 && c <= 125);
}

int HexDigit(uint8_t c) {
  if (IsDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// `count` spaces and then `text`, kept to the longest text; `text` unchanged
// when there are none.
std::string SpacesThen(int64_t count, std::string_view text) {
  // No cut here: a text over 255 bytes comes back whole when nothing goes in front.
  if (count <= 0) return std::string(text);
  // Capped before the string is made, so a huge width costs at most 255 spaces; 499 spaces and one
  // letter come out as 255 spaces.
  std::string result(static_cast<size_t>(std::min<int64_t>(count, kMaxText)),
                     ' ');
  result += text;
  return Fit(result);
}

}  // namespace

std::string Fit(std::string_view text, size_t width) {
  return std::string(text.substr(0, width));
}

std::string PrintableAscii() {
  std::string chars;
  for (int c = ' '; c <= '~'; ++c) chars += static_cast<char>(c);
  return chars;
}

bool HasChar(uint8_t ch, std::string_view text) {
  return text.find(static_cast<char>(ch)) != std::string_view::npos;
}

uint8_t UpperKey(uint8_t key) {
  return IsLower(key) ? static_cast<uint8_t>(key - 'a' + 'A') : key;
}

std::string RepeatText(std::string_view text, int count) {
  std::string result;
  // The size test ends a huge count early, and the empty test stops a text that would never grow.
  // The last round may overshoot, which Fit cuts.
  for (int i = 0; i < count && result.size() < kMaxText && !text.empty(); ++i)
    result += text;
  return Fit(result);
}

std::string CenterText(std::string_view text, int width) {
  // Truncates towards zero: a text one longer than the width gets no space.
  int64_t gap = int64_t{width} - static_cast<int64_t>(text.size());
  return SpacesThen(gap / 2, text);
}

std::string PadRight(std::string_view text, int width) {
  std::string result(text);
  int64_t gap = int64_t{width} - static_cast<int64_t>(text.size());
  if (gap <= 0) return result;
  result.append(static_cast<size_t>(std::min<int64_t>(gap, kMaxText)), ' ');
  return Fit(result);
}

std::string LowerText(std::string_view text) {
  std::string result(text);
  for (char& c : result) {
    if (IsUpper(static_cast<uint8_t>(c))) c = static_cast<char>(c - 'A' + 'a');
  }
  return result;
}

std::string ProperCaseText(std::string_view text) {
  std::string result = LowerText(text);
  bool start = true;
  for (char& c : result) {
    uint8_t byte = static_cast<uint8_t>(c);
    if (start && IsLower(byte)) c = static_cast<char>(c - 'a' + 'A');
    // Set anew from each byte, so a digit clears it too: "1ST" becomes "1st", not "1St".
    start = IsNameSeparator(byte);
  }
  return result;
}

std::string DecimalText(int32_t number) { return std::to_string(number); }

std::string TwoDigitText(int32_t number) {
  std::string text = DecimalText(number);
  return text.size() == 1 ? "0" + text : text;
}

std::string HexText(uint64_t value, int digits) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text(static_cast<size_t>(digits), '0');
  // Filled from the right, four bits a step: 31 in four digits gives "001f", in one digit "f".
  for (int i = digits - 1; i >= 0; --i, value >>= 4) text[static_cast<size_t>(i)] = kDigits[value & 15];
  return text;
}

int32_t TextValue(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  // The magnitude is built unsigned and negated as 32-bit arithmetic would.
  uint32_t magnitude = 0;
  if (i < text.size() && text[i] == '$') {
    ++i;
    size_t digits = 0;
    for (; i < text.size(); ++i, ++digits) {
      int digit = HexDigit(static_cast<uint8_t>(text[i]));
      // Checked before the shift, so eight digits fill the 32 bits and a ninth is refused even
      // after leading zeros.
      if (digit < 0 || digits == 8) return 0;
      magnitude = magnitude << 4 | static_cast<uint32_t>(digit);
    }
    if (digits == 0) return 0;
  } else {
    // The limit keeps -2147483648, the one negative value without a
    // positive counterpart.
    const uint64_t limit =
        negative ? uint64_t{1} << 31 : (uint64_t{1} << 31) - 1;
    uint64_t value = 0;
    size_t digits = 0;
    for (; i < text.size(); ++i, ++digits) {
      uint8_t c = static_cast<uint8_t>(text[i]);
      if (!IsDigit(c)) return 0;
      value = value * 10 + (c - '0');
      // Tested after each digit, so the value is at most 2^31 before the next multiplication and
      // cannot overflow 64 bits, however many digits follow.
      if (value > limit) return 0;
    }
    if (digits == 0) return 0;
    magnitude = static_cast<uint32_t>(value);
  }
  // For "-$10", 0 - 16 wraps to 4294967280, which reads as -16; 2147483648 negated is itself and
  // reads as -2147483648.
  return static_cast<int32_t>(negative ? 0u - magnitude : magnitude);
}

int32_t ClockSeconds(const LocalTime& now) {
  static constexpr uint32_t kDaysBefore[12] = {0,   31,  59,  90,  120, 151,
                                               181, 212, 243, 273, 304, 334};
  // Keeps the index below within the table's 12 entries.
  int month = std::clamp(now.month, 1, 12);
  // Unsigned, so that a sum past the 32-bit range wraps as it did in DOS.
  auto u = [](int v) { return static_cast<uint32_t>(v); };
  uint32_t seconds = (kDaysBefore[month - 1] + u(now.day)) * 86400u +
                     (u(now.year) - 1980u) * 31536000u + u(now.hour) * 3600u +
                     u(now.minute) * 60u + u(now.second);
  return static_cast<int32_t>(seconds);
}

}  // namespace zorpy
