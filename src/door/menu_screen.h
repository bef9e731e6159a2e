// The built-in main menu, drawn on every pass of the menu loop that finds no
// ZORMENU display file: the door's name between two frames and its four
// commands, in colour for an ANSI caller and plain for any other.
#ifndef ZORPY_DOOR_MENU_SCREEN_H_
#define ZORPY_DOOR_MENU_SCREEN_H_

#include "io/layer.h"

namespace zorpy {

// Clears the screen and draws the menu from row 3; the menu loop adds the
// credit line and the prompt below it.
void BuiltInMenu(Layer& io);

}  // namespace zorpy

#endif  // ZORPY_DOOR_MENU_SCREEN_H_
