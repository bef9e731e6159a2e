#include "tool/ibol_state.h"

#include <charconv>

#include "io/text.h"
#include "tool/message_text.h"

namespace zorpy {

namespace {

constexpr std::string_view kCrLf = "\r\n";

std::string Hex8(uint32_t value) {
  static const char kDigits[] = "0123456789abcdef";
  std::string hex(8, '0');
  for (int i = 7; i >= 0; --i, value >>= 4) hex[static_cast<size_t>(i)] = kDigits[value & 15];
  return hex;
}

template <typename Number>
bool Parse(std::string_view text, Number* value, int base = 10) {
  const char* end = text.data() + text.size();
  auto [at, ec] = std::from_chars(text.data(), end, *value, base);
  return !text.empty() && ec == std::errc() && at == end;
}

// Days from 1970-01-01 to the date, by the proleptic Gregorian calendar.
int64_t DaysFromCivil(int64_t y, int m, int d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

}  // namespace

std::string IbolStateBytes(const IbolState& state) {
  std::string bytes;
  if (!state.area.empty()) bytes += "area " + state.area + std::string(kCrLf);
  if (state.read_number != 0)
    bytes += "read " + std::to_string(state.read_number) + " " + state.read_identity +
             std::string(kCrLf);
  if (!state.sent.empty()) bytes += "sent " + state.sent + std::string(kCrLf);
  if (state.serial) bytes += "serial " + Hex8(*state.serial) + std::string(kCrLf);
  return bytes;
}

IbolState ParseIbolState(std::string_view bytes) {
  IbolState state;
  for (std::string_view line : MessageLines(bytes)) {
    size_t space = line.find(' ');
    if (space == std::string_view::npos) continue;
    std::string_view name = line.substr(0, space);
    std::string_view value = line.substr(space + 1);
    if (name == "area") {
      state.area = value;
    } else if (name == "read") {
      size_t end = value.find(' ');
      uint32_t number = 0;
      if (end == std::string_view::npos || !Parse(value.substr(0, end), &number)) continue;
      state.read_number = number;
      state.read_identity = value.substr(end + 1);
    } else if (name == "sent") {
      state.sent = value;
    } else if (name == "serial") {
      uint32_t serial = 0;
      if (value.size() == 8 && Parse(value, &serial, 16)) state.serial = serial;
    }
  }
  return state;
}

uint32_t FirstSerial(const LocalTime& now) {
  int64_t seconds = DaysFromCivil(now.year, now.month, now.day) * 86400 + now.hour * 3600 +
                    now.minute * 60 + now.second;
  return static_cast<uint32_t>(seconds);
}

}  // namespace zorpy
