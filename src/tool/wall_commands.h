// What zorpy-wall does with a parsed command, on the door's own code over
// any host: show the one-liner as the ANSI reader draws it, set one through
// the door's save, clear the wall, print the end of the activity log, or
// list, delete and restore the records of the wall's history.
#ifndef ZORPY_TOOL_WALL_COMMANDS_H_
#define ZORPY_TOOL_WALL_COMMANDS_H_

#include <ostream>

#include "host/env.h"
#include "tool/wall_tool_args.h"

namespace zorpy {

// Runs the command in the wall directory `env.files` stands for, writing
// what it prints to `out` (UTF-8; with `colours`, show adds colour codes).
// Returns 0, or the DOS error number of a failed file operation, which has
// then been reported through `env.console` and has left the wall whole; or
// 2, reported the same way, when delete or restore names no one record.
// show reads the wall under the save's lock, once a save cut short is
// finished, so that what it prints is one save's; log reads the activity
// log from its end, in memory that does not grow with the log.
int RunWallCommand(const Env& env, const WallToolCommand& command, bool colours,
                   std::ostream& out);

}  // namespace zorpy

#endif  // ZORPY_TOOL_WALL_COMMANDS_H_
