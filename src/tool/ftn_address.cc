/*
 * Converts between FtnAddress and its written form. The parser works from left to right on a view
 * that Number() and Separator() shorten as they accept each piece, so whatever is left at the end
 * decides whether the text was valid.
 */
#include "tool/ftn_address.h"

#include <charconv>

#include "io/text.h"

namespace zorpy {

namespace {

constexpr int kHighest = 32767;

// A decimal number from `low` to 32767 up to the first of `ends` (or the end
// of the text), which is left at the separator.
bool Number(std::string_view& text, std::string_view ends, int low, uint16_t* value) {
  size_t end = text.find_first_of(ends);
  std::string_view digits = text.substr(0, end);
  // Five digits at most keep the value below 100000, so from_chars cannot overflow an int and its
  // result needs no check.
  if (digits.empty() || digits.size() > 5 ||
      digits.find_first_not_of("0123456789") != std::string_view::npos)
    return false;
  int number = 0;
  std::from_chars(digits.data(), digits.data() + digits.size(), number);
  if (number < low || number > kHighest) return false;
  *value = static_cast<uint16_t>(number);
  text.remove_prefix(digits.size());
  return true;
}

bool Separator(std::string_view& text, char separator) {
  if (text.empty() || text.front() != separator) return false;
  text.remove_prefix(1);
  return true;
}

}  // namespace

std::optional<FtnAddress> ParseFtnAddress(std::string_view text) {
  FtnAddress address;
  if (!Number(text, ":", 1, &address.zone) || !Separator(text, ':') ||
      !Number(text, "/", 0, &address.net) || !Separator(text, '/') ||
      !Number(text, ".", 0, &address.node))
    return std::nullopt;
  if (text.empty()) return address;
  // With no separators given, Number() takes everything that is left, so a second point as in
  // "100.5.6" fails on its '.'.
  if (!Separator(text, '.') || !Number(text, "", 0, &address.point) || !text.empty())
    return std::nullopt;
  return address;
}

std::string FtnAddressText(const FtnAddress& address) {
  std::string text = DecimalText(address.zone) + ":" + DecimalText(address.net) + "/" +
                     DecimalText(address.node);
  // A written ".0" therefore does not come back: "21:1/100.0" reads as the same address as
  // "21:1/100".
  if (address.point != 0) text += "." + DecimalText(address.point);
  return text;
}

}  // namespace zorpy
