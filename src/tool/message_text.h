// The text of an echomail message as lines: kludge lines (byte 1, a name, a
// colon), the body, the tear line "---", the origin line " * Origin: ...
// (address)" and what tossers add after it. Written with CR line ends; read
// leniently, as messages from other systems come.
#ifndef ZORPY_TOOL_MESSAGE_TEXT_H_
#define ZORPY_TOOL_MESSAGE_TEXT_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tool/ftn_address.h"

namespace zorpy {

inline constexpr char kKludgeStart = '\x01';
// The longest origin line that readers show whole.
inline constexpr size_t kMaxOriginLine = 79;

// The text's lines: a CR ends one and an LF right after it is no line of its
// own; a lone LF ends one too. A last line without an end counts when it
// holds anything.
std::vector<std::string_view> MessageLines(std::string_view text);

// For a kludge line "^ANAME: value" of that name (compared as written): its
// value, without the blanks around it.
std::optional<std::string_view> KludgeValue(std::string_view line, std::string_view name);

// The address a MSGID's value names, "21:1/100@fsxnet 1a2b3c4d" being
// 21:1/100; nullopt when it does not start with one.
std::optional<FtnAddress> MsgidAddress(std::string_view msgid);

// For an origin line: the address in its last parentheses.
std::optional<FtnAddress> OriginAddress(std::string_view line);

// The origin line for `text` and `address`: " * Origin: text (address)",
// the text cut so that the line stays within kMaxOriginLine characters.
std::string OriginLine(std::string_view text, const FtnAddress& address);

}  // namespace zorpy

#endif  // ZORPY_TOOL_MESSAGE_TEXT_H_
