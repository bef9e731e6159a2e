// The door flow for one run: start-up in its fixed order, the main menu loop
// and the hand-over to the closing screens. RunDoor is the whole program
// apart from building the host; it returns the exit code.
#ifndef ZORPY_DOOR_DOOR_H_
#define ZORPY_DOOR_DOOR_H_

#include <cstdint>
#include <string>

#include "door/activity_log.h"
#include "host/env.h"
#include "io/layer.h"
#include "wall/wall_visit.h"

namespace zorpy {

// The door flow's own state, shared by its screens and lent to the wall.
struct Door {
  explicit Door(Layer& layer) : io(layer), log(layer) {}

  WallVisit Visit() { return WallVisit{io, log, AuthorName, LastKey}; }

  Layer& io;
  ActivityLog log;
  std::string AuthorName;  // the name the caller logs and signs under
  uint8_t LastKey = 0;     // the last key any prompt read
  CallerCharset Charset = CallerCharset::kCp437;  // as the sysop set it
};

int RunDoor(const Env& env, CallerCharset charset = CallerCharset::kCp437);

// The first steps of a run, up to the title screen; exposed for tests.
void StartDoor(Door& door);

}  // namespace zorpy

#endif  // ZORPY_DOOR_DOOR_H_
