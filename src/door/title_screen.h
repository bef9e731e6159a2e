// The title screen, shown once at start-up after the mode banner: the words
// ZORPY and ONE in large outlined letters between the door's title lines, in
// colour for an ANSI caller and plain for any other, then a key prompt.
#ifndef ZORPY_DOOR_TITLE_SCREEN_H_
#define ZORPY_DOOR_TITLE_SCREEN_H_

#include "door/door_state.h"

namespace zorpy {

// Draws the title, throws away keys typed ahead, waits for one key and
// leaves it in LastKey; colour 0 is left set.
void TitleScreen(Door& door);

}  // namespace zorpy

#endif  // ZORPY_DOOR_TITLE_SCREEN_H_
