/*
 * Converts an IbolState to its text lines and back, without touching the file that holds them.
 * Writing leaves out what is still at its default, so a fresh state gives no bytes at all. Reading
 * starts from the defaults and sets only what it can parse, and of two good lines with the same
 * name the later one wins.
 */
#include "tool/ibol_state.h"

#include <charconv>

#include "io/text.h"
#include "tool/message_text.h"

namespace zorpy {

namespace {

constexpr std::string_view kCrLf = "\r\n";

// The whole text has to be one number that fits. "7x" stores 7 in *value and still returns false,
// so callers parse into a local first.
bool Parse(std::string_view text, uint32_t* value, int base = 10) {
  const char* end = text.data() + text.size();
  auto [at, ec] = std::from_chars(text.data(), end, *value, base);
  return !text.empty() && ec == std::errc() && at == end;
}

}  // namespace

std::string IbolStateBytes(const IbolState& state) {
  std::string bytes;
  if (!state.area.empty()) bytes += "area " + state.area + std::string(kCrLf);
  if (state.read_number != 0)
    bytes += "read " + std::to_string(state.read_number) + " " + state.read_identity +
             std::string(kCrLf);
  if (state.sent) bytes += "sent " + HexText(*state.sent, 8) + std::string(kCrLf);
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
      uint32_t serial = 0;
      if (value.size() == 8 && Parse(value, &serial, 16)) state.sent = serial;
    }
  }
  return state;
}

}  // namespace zorpy
