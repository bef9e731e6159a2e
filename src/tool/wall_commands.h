// What zorpy-wall does with a parsed command, on the door's own code over
// any host: show the one-liner as the ANSI reader draws it, set one through
// the door's save, clear the wall, print the end of the activity log, or
// list, delete and restore the records of the wall's history.
#ifndef ZORPY_TOOL_WALL_COMMANDS_H_
#define ZORPY_TOOL_WALL_COMMANDS_H_

#include <string>

#include "host/env.h"
#include "tool/wall_tool_args.h"

namespace zorpy {

// Runs the command in the wall directory `env.files` stands for, appending
// what it prints to `out` (UTF-8; with `colours`, show adds colour codes).
// Returns 0, or the DOS error number of a failed file operation, which has
// then been reported through `env.console` and has left the wall whole; or
// 2, reported the same way, when delete or restore names no one record.
int RunWallCommand(const Env& env, const WallToolCommand& command, bool colours,
                   std::string* out);

}  // namespace zorpy

#endif  // ZORPY_TOOL_WALL_COMMANDS_H_
