#include "wall/one_liner_save.h"

#include <string>

#include "io/char_codes.h"
#include "wall/history_changes.h"
#include "wall/one_liner_files.h"

namespace zorpy {

void SaveOneLiner(Layer& io, WallLog& log, const OneLinerEntry& entry, bool start_history) {
  ChangeWall(io, &log, [&] {
    WallChange change;
    change.one_liner = WallChange::kReplace;
    change.entry = entry;
    change.log_lines = log.TimeText() + " - " + entry.Author + " has Written a New ZoRpY/*/oNE " +
                       kBs + "liNEr..\r\n" + CentredText(entry);
    AddSaveToHistory(io, entry, start_history, &change);
    return change;
  });
}

}  // namespace zorpy
