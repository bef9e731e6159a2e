// The main menu loop: the menu screen, the prompt, one key, its command; until
// a command leaves 'Q' in LastKey.
#ifndef ZORPY_DOOR_MAIN_MENU_H_
#define ZORPY_DOOR_MAIN_MENU_H_

#include "door/door_state.h"

namespace zorpy {

void MainMenu(Door& door);

}  // namespace zorpy

#endif  // ZORPY_DOOR_MAIN_MENU_H_
