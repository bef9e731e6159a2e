/*
 * Draws the menu, reads one key and acts on it until LastKey holds 'Q'. The screens it calls share
 * that field, so it can change between the switch and the loop's test.
 */
#include "door/main_menu.h"

#include <string>

#include "door/endings.h"
#include "door/menu_screen.h"
#include "io/console_output.h"
#include "io/display_file.h"
#include "io/key_input.h"
#include "io/product.h"
#include "io/text.h"
#include "io/wait.h"
#include "wall/composer.h"
#include "wall/reader.h"

namespace zorpy {

void MainMenu(Door& door) {
  Layer& io = door.io;
  do {
    ClearScreen(io);
    ShowFile(io, "ZORMENU");
    // The built-in menu is shown only when the file is not found; other errors do not bring it up.
    if (io.state.LastError == kFileNotFound) BuiltInMenu(io);
    SetColor(io, 8);
    SayLine(io, CenterText(kCreditLine, 80));
    SayLine(io, "");
    SetColor(io, 15);
    Say(io, std::string(22, ' ') + "Your Selection, ZoRpYbOy : ");
    door.LastKey = UpperKey(GetKey(io));
    switch (door.LastKey) {
      case 'L':
        // Returns only if the caller declined.
        LogOff(door);
        break;
      case 'R':
        ReadOneLiner(door.Visit());
        break;
      case 'W':
        ComposeOneLiner(door.Visit());
        break;
      case 'Q':
      case '?':
        break;
      default:
        Say(io, "Huh?");
        Pause(io, 1000);
    }
  } while (door.LastKey != 'Q');
}

}  // namespace zorpy
