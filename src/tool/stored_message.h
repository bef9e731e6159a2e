// One message of a *.msg area, the stored message every FidoNet-style tosser
// reads and writes: a file of a 190-byte header of fixed fields
// (little-endian 16-bit numbers, strings ended by a NUL inside their
// fields), then the text up to a NUL. Messages come from other systems, so
// reading trusts nothing in them but the layout.
#ifndef ZORPY_TOOL_STORED_MESSAGE_H_
#define ZORPY_TOOL_STORED_MESSAGE_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "host/clock.h"

namespace zorpy {

inline constexpr size_t kStoredHeaderSize = 190;

// Attribute bits: Sent is set once a tosser has exported the message (and on
// every message it imports); Local marks one written on this system, which
// a tosser's scan exports while Sent is clear.
inline constexpr uint16_t kAttributeSent = 0x0008;
inline constexpr uint16_t kAttributeLocal = 0x0100;

struct StoredMessage {
  // The header's strings, each at most its field's width less its NUL.
  std::string from;       // 35
  std::string to;         // 35
  std::string subject;    // 71
  std::string date_time;  // 19: "DD Mon YY  HH:MM:SS"
  uint16_t times_read = 0;
  uint16_t dest_node = 0;
  uint16_t orig_node = 0;
  uint16_t cost = 0;
  uint16_t orig_net = 0;
  uint16_t dest_net = 0;
  uint16_t dest_zone = 0;
  uint16_t orig_zone = 0;
  uint16_t dest_point = 0;
  uint16_t orig_point = 0;
  uint16_t reply_to = 0;
  uint16_t attribute = 0;
  uint16_t next_reply = 0;
  // Lines ended by CR, kludge lines first; never a NUL.
  std::string text;
};

// The message's file: the header with each string cut to its field less one
// byte and the rest of the field NULs, then the text and one NUL.
std::string StoredMessageBytes(const StoredMessage& message);

// Why the bytes of a file are not a message.
enum class StoredMessageFault {
  kNone,
  kShort,    // fewer bytes than a header
  kTooLong,  // no NUL within `max_text` bytes of text
};

// Reads a message from the first bytes of its file, of which the caller
// reads at most kStoredHeaderSize + max_text + 1. Each string stops at the
// first NUL of its field or at the field's end, whatever follows a NUL being
// leftovers of the writer's memory; the text stops at its first NUL, or at
// the end of a file that lacks one. On a fault *message is left as it was.
StoredMessageFault ParseStoredMessage(std::string_view bytes, size_t max_text,
                                      StoredMessage* message);

// A header's date and time, "26 Dec 26  10:00:00", two spaces in the middle.
std::string StoredDateTime(const LocalTime& time);

}  // namespace zorpy

#endif  // ZORPY_TOOL_STORED_MESSAGE_H_
