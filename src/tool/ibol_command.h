// zorpy-wall ibol: the wall's history and the board's InterBBS echo area
// kept in step, run by the board's event after its tosser. Out: each
// one-liner saved on this board since the last run becomes a post in the
// area, for the tosser's next scan to send. In: each post another board
// sent becomes a history record with its author, board and MSGID. Both are
// one change of the wall, made under its lock; the run remembers how far
// it got in ZORPY1.IBL.
#ifndef ZORPY_TOOL_IBOL_COMMAND_H_
#define ZORPY_TOOL_IBOL_COMMAND_H_

#include <string>

#include "io/layer.h"
#include "tool/wall_tool_args.h"

namespace zorpy {

// The most of a board's records that the first run posts: those saved
// before the board joined stay at home, but for the newest few.
inline constexpr size_t kFirstRunPosts = 10;

// Runs the command on the wall `io.env.files` stands for and the area
// `command.area` (an absolute path), appending its counts to `out` in one
// line. Each skipped message gives one line to the system log. The posts
// are in the area only when the history's change is made: a failure takes
// them back and ends the run through FailFileOperation.
void RunIbol(Layer& io, const WallToolCommand& command, std::string* out);

}  // namespace zorpy

#endif  // ZORPY_TOOL_IBOL_COMMAND_H_
