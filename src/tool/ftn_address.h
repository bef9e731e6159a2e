// A FidoNet-style address, zone:net/node with an optional .point, as the
// board's own address is given to zorpy-wall and as echomail names where a
// message came from (its MSGID and its origin line).
#ifndef ZORPY_TOOL_FTN_ADDRESS_H_
#define ZORPY_TOOL_FTN_ADDRESS_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zorpy {

struct FtnAddress {
  uint16_t zone = 0;
  uint16_t net = 0;
  uint16_t node = 0;
  uint16_t point = 0;

  bool operator==(const FtnAddress&) const = default;
};

// "21:1/100" or "21:1/100.5": decimal numbers only, zone 1 to 32767 and
// net, node and point 0 to 32767 (what the stored message's 16-bit fields
// hold), nothing before or after; a domain ("@fsxnet") is the caller's to
// take off first.
std::optional<FtnAddress> ParseFtnAddress(std::string_view text);

// The address as it is written, the point only when it is not 0.
std::string FtnAddressText(const FtnAddress& address);

}  // namespace zorpy

#endif  // ZORPY_TOOL_FTN_ADDRESS_H_
