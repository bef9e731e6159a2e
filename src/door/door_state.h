// The door flow's own state for one run: the I/O layer it works through, the
// activity log, the caller's name and the last key read. The screens take it
// by reference; the wall borrows it as a WallVisit.
#ifndef ZORPY_DOOR_DOOR_STATE_H_
#define ZORPY_DOOR_DOOR_STATE_H_

#include <cstdint>
#include <string>

#include "door/activity_log.h"
#include "io/layer.h"
#include "wall/wall_visit.h"

namespace zorpy {

struct Door {
  explicit Door(Layer& layer) : io(layer), log(layer) {}

  WallVisit Visit() { return WallVisit{io, log, AuthorName, LastKey, HistoryShown}; }

  Layer& io;
  ActivityLog log;
  std::string AuthorName;  // the name the caller logs and signs under
  uint8_t LastKey = 0;     // the last key any prompt read
  CallerCharset Charset = CallerCharset::kCp437;  // as the sysop set it
  int HistoryShown = 0;  // earlier one-liners the reader shows, as the sysop set it
  bool ShortPauses = false;  // the fixed pauses cut short, as the sysop set it
};

}  // namespace zorpy

#endif  // ZORPY_DOOR_DOOR_STATE_H_
