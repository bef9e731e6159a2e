// zorpy-wall ibol's own file in the wall's directory, ZORPY1.IBL: how far it
// has read the echo area, how far it has posted the wall's history, and the
// serial its next post's MSGID takes. Lines of "name value", CR LF, in any
// order; rewritten whole (a temporary file renamed onto it) under the
// wall's lock. Read leniently: a line it does not know is passed over.
//
//     area /var/spool/ftn/msg/fsx_dat
//     read 212 21:3/110 5e1f0a3c
//     sent <the id of the last history record posted>
//     serial 6592fa10
#ifndef ZORPY_TOOL_IBOL_STATE_H_
#define ZORPY_TOOL_IBOL_STATE_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "host/clock.h"

namespace zorpy {

inline constexpr std::string_view kIbolStateName = "ZORPY1.IBL";
// The most of the file that is read: a few lines.
inline constexpr size_t kMaxIbolState = 4096;

struct IbolState {
  // The area the read mark is for, as given to the command.
  std::string area;
  // The last message read: its number and what it is known by
  // (MessageIdentity), to find it again where the area has been renumbered.
  uint32_t read_number = 0;  // 0: none yet
  std::string read_identity;
  // The id of the last of this board's history records that was posted;
  // empty before the first post.
  std::string sent;
  // The serial of the next post's MSGID; nullopt before the first run.
  std::optional<uint32_t> serial;
};

std::string IbolStateBytes(const IbolState& state);
IbolState ParseIbolState(std::string_view bytes);

// The first serial of a board's posts: the seconds since 1970 of the local
// time `now` (the low 32 bits), so that a lost state file does not start
// again at serials that other systems' duplicate checks still hold.
uint32_t FirstSerial(const LocalTime& now);

}  // namespace zorpy

#endif  // ZORPY_TOOL_IBOL_STATE_H_
