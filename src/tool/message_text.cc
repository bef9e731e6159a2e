/*
 * Splits message text into lines and picks addresses and kludge values out of them, and builds the
 * origin line. The lines and values returned are views into the caller's text, which has to
 * outlive them. MsgidAddress and OriginAddress each isolate their part, then share LeadingAddress.
 */
#include "tool/message_text.h"

namespace zorpy {

namespace {

constexpr std::string_view kOriginStart = " * Origin: ";

std::string_view Trimmed(std::string_view text) {
  size_t start = text.find_first_not_of(' ');
  // An all-blank text has to leave here, as substr at npos would throw.
  if (start == std::string_view::npos) return {};
  return text.substr(start, text.find_last_not_of(' ') - start + 1);
}

// The address at the start of `text`, up to a domain or the end.
std::optional<FtnAddress> LeadingAddress(std::string_view text) {
  return ParseFtnAddress(text.substr(0, text.find('@')));
}

}  // namespace

std::vector<std::string_view> MessageLines(std::string_view text) {
  std::vector<std::string_view> lines;
  // "a\r\n\nb" gives "a", "" and "b", while "a\r" gives only "a": nothing remains after its line
  // end.
  while (!text.empty()) {
    size_t end = text.find_first_of("\r\n");
    lines.push_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    size_t next = end + 1;
    if (text[end] == '\r' && next < text.size() && text[next] == '\n') ++next;
    text.remove_prefix(next);
  }
  return lines;
}

std::optional<std::string_view> KludgeValue(std::string_view line, std::string_view name) {
  // The length test comes first so that the indexes after it are valid. The colon test keeps a
  // longer name that begins with this one from matching.
  if (line.size() < name.size() + 2 || line[0] != kKludgeStart ||
      line.substr(1, name.size()) != name || line[name.size() + 1] != ':')
    return std::nullopt;
  return Trimmed(line.substr(name.size() + 2));
}

std::optional<FtnAddress> MsgidAddress(std::string_view msgid) {
  return LeadingAddress(msgid.substr(0, msgid.find(' ')));
}

std::optional<FtnAddress> OriginAddress(std::string_view line) {
  if (!line.starts_with(kOriginStart)) return std::nullopt;
  // Searching from the end passes over parentheses in the free text before the address.
  size_t open = line.rfind('(');
  size_t close = line.rfind(')');
  if (open == std::string_view::npos || close == std::string_view::npos || close < open)
    return std::nullopt;
  return LeadingAddress(Trimmed(line.substr(open + 1, close - open - 1)));
}

std::string OriginLine(std::string_view text, const FtnAddress& address) {
  std::string tail = " (" + FtnAddressText(address) + ")";
  // The start takes 11 characters, so an 11-character tail leaves 79 - 11 - 11 = 57 for the text.
  // The address is never cut.
  size_t room = kMaxOriginLine - kOriginStart.size() - tail.size();
  return std::string(kOriginStart) + std::string(text.substr(0, room)) + tail;
}

}  // namespace zorpy
