// zorpy-wall's commands on the wall's history: the list of its records,
// newest first, as lines for a terminal or a pipe or as JSON for a board's
// web page; and the sysop's moderation, delete and restore, each done whole
// under the wall's lock.
#ifndef ZORPY_TOOL_HISTORY_COMMANDS_H_
#define ZORPY_TOOL_HISTORY_COMMANDS_H_

#include <string>

#include "io/layer.h"
#include "tool/wall_tool_args.h"
#include "wall/history_file.h"

namespace zorpy {

// Appends the list to `out`, UTF-8; with `colours`, each text in its own
// colour. Bad lines skipped are reported through the console. A failed read
// ends the run through FailFileOperation.
void PrintHistory(Layer& io, const WallToolCommand& command, bool colours, std::string* out);

// delete ID and restore ID, under the wall's lock, with one line in the
// activity log; what was done goes to `out`. Returns 0, or 2 (with a report
// through the console) when the id names no record or more than one; a
// failed file operation ends the run through FailFileOperation.
int DeleteOrRestore(Layer& io, const WallToolCommand& command, std::string* out);

// One record as a JSON object, UTF-8, on one line.
std::string HistoryRecordJson(const HistoryRecord& record, bool on_wall);

}  // namespace zorpy

#endif  // ZORPY_TOOL_HISTORY_COMMANDS_H_
