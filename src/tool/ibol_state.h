// zorpy-wall ibol's own file in the wall's directory, ZORPY1.IBL: how far it
// has read the echo area and how far it has posted the wall's history.
// Lines of "name value", CR LF, in any order; rewritten whole (a temporary
// file renamed onto it) once a run's change of the wall is made. Read
// leniently: a line it does not know is passed over, and what it lacks is
// read again (which the history's check for what it holds makes harmless).
//
//     area /var/spool/ftn/msg/fsx_dat
//     read 212 21:3/110 5e1f0a3c
//     sent 6592fa10
#ifndef ZORPY_TOOL_IBOL_STATE_H_
#define ZORPY_TOOL_IBOL_STATE_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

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
  // The serial of the last of this board's history records posted, which
  // its post's MSGID carries; nullopt before the first run.
  std::optional<uint32_t> sent;
};

std::string IbolStateBytes(const IbolState& state);
IbolState ParseIbolState(std::string_view bytes);

}  // namespace zorpy

#endif  // ZORPY_TOOL_IBOL_STATE_H_
