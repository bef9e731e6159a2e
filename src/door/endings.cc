#include "door/endings.h"

#include <string>

#include "door/alarm.h"
#include "door/date_text.h"
#include "io/program_end.h"
#include "io/text.h"

namespace zorpy {

namespace {

constexpr char kPhi = static_cast<char>(237);

void Put(LocalConsole& screen, uint8_t attribute, std::string_view text) {
  screen.attribute = attribute;
  screen.Write(text);
}

}  // namespace

void DropFileError(Door& door) {
  Layer& io = door.io;
  LocalConsole& screen = io.screen;
  screen.ClearWindow();
  Put(screen, 140, CenterText("An ERROR Has Occurred!", 80));
  for (int i = 0; i < 3; ++i) Siren(io);
  screen.Write("\r\n");
  Put(screen, 11, std::string(22, ' ') + kPhi + ' ');
  Put(screen, 15, "Consult ");
  Put(screen, 9, "ZORPY1.LOG ");
  Put(screen, 15, "for details! ");
  Put(screen, 11, std::string(1, kPhi) + "\r\n");

  door.log.Close();
  door.log.Reopen();
  LocalTime now = io.env.clock->Now();
  door.log.Append(std::string(19, ' ') + "Error Occurred on: " + DateText(now) +
                  " at " + TimeText(now) + ".");
  door.log.Append(std::string(17, ' ') + kPhi +
                  " FILE ERROR! * DORINFO1.DEF Not Found... " + kPhi);
  door.log.Append(std::string(31, ' ') + "Program Aborted!");
  door.log.Append(std::string(78, '-'));
  door.log.Close();
  PrepareToWait(io);
  throw ProgramEnd{0};
}

}  // namespace zorpy
