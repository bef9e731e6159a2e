// The text and number functions the whole door shares. Texts are code page
// 437 byte strings of at most 255 characters; a field with a width keeps only
// that many (Fit).
#ifndef ZORPY_IO_TEXT_H_
#define ZORPY_IO_TEXT_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "host/clock.h"

namespace zorpy {

inline constexpr size_t kMaxText = 255;

// The first `width` characters of `text`.
std::string Fit(std::string_view text, size_t width = kMaxText);

// The printable ASCII characters, space to tilde.
std::string PrintableAscii();

bool HasChar(uint8_t ch, std::string_view text);
// A key with a to z made A to Z; every other byte unchanged.
uint8_t UpperKey(uint8_t key);
std::string RepeatText(std::string_view text, int count);
std::string CenterText(std::string_view text, int width);
std::string PadRight(std::string_view text, int width);
std::string LowerText(std::string_view text);
std::string ProperCaseText(std::string_view text);
std::string DecimalText(int32_t number);
std::string TwoDigitText(int32_t number);
// `value` as `digits` lower-case hex digits, its lowest ones.
std::string HexText(uint64_t value, int digits);
int32_t TextValue(std::string_view text);

// Seconds by the DOS formula, which counts no leap days; only differences
// between two readings mean anything.
int32_t ClockSeconds(const LocalTime& now);

}  // namespace zorpy

#endif  // ZORPY_IO_TEXT_H_
