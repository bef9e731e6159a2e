/*
 * Closes a run on one of three paths, each of which ends by unwinding to RunDoor with an exit
 * code. The two closing screens follow one order: a last key, a farewell, the log entry, the log
 * closed, then DoorExit. The log is closed before DoorExit because nothing after that call runs.
 * Only LogOff can come back to its caller, and then it has written nothing to the log.
 */
#include "door/endings.h"

#include <string>

#include "door/alarm.h"
#include "door/date_text.h"
#include "io/char_codes.h"
#include "io/console_output.h"
#include "io/door_exit.h"
#include "io/key_input.h"
#include "io/product.h"
#include "io/program_end.h"
#include "io/text.h"
#include "io/wait.h"

namespace zorpy {

namespace {



// The credit line and the thanks, as both closing screens show them.
void Thanks(Layer& io, std::string_view thanks) {
  SetColor(io, 11);
  OutLine(io, CenterText(kCreditLine, 80), 2);
  SetColor(io, 3);
  SayLine(io, CenterText(thanks, 80));
  SayLine(io, "");
}

// Goes straight to the local console and so past the caller's line. The attribute stays set for
// whatever is written next.
void Put(LocalConsole& screen, uint8_t attribute, std::string_view text) {
  screen.attribute = attribute;
  screen.Write(text);
}

}  // namespace

void LogOff(Door& door) {
  Layer& io = door.io;
  ClearScreen(io);
  OutLine(io, "", 10);
  SetColor(io, 15);
  Say(io, std::string(17, ' ') + "Are you sure you want to LogOff? [");
  SetColor(io, 3);
  Say(io, "y");
  SetColor(io, 15);
  Say(io, "/");
  SetColor(io, 11);
  Say(io, "N");
  SetColor(io, 15);
  Say(io, "]: ");
  // The menu loop tests this same field, so a Q given as the answer here declines the log-off and
  // also leaves the menu.
  door.LastKey = UpperKey(GetKey(io));
  if (door.LastKey != 'Y') return;

  ClearScreen(io);
  OutLine(io, "", 8);
  SayLine(io, "");
  Thanks(io, "Thanks For Using " + std::string(kProductName) + "  " + std::string(kVersion));
  SetColor(io, 9);
  Say(io, CenterText("Press Any Key to LogOff: ", 80));
  door.LastKey = GetKey(io);
  OutLine(io, "", 2);
  FlushOutput(io);
  PurgeInput(io);
  SetColor(io, 7);
  Say(io, CenterText("Bye.. [Click!]", 80));
  Pause(io, 1000);
  // Before the hang-up, which ends what reaches the caller.
  ResetCallerColours(io);
  io.line.SetDtr(false);

  // Logged under AuthorName, where the quit entry uses the caller's name from the drop file; the
  // two can differ.
  door.log.Append(door.log.TimeText() + " - " + door.AuthorName +
                  " Has Logged Off via ZoRpY/*/oNE ");
  door.log.Append(kLogRule);
  door.log.Append("");
  door.log.Close();
  Pause(io, 2500);
  DoorExit(io);
}

void QuitToBbs(Door& door) {
  Layer& io = door.io;
  ClearScreen(io);
  OutLine(io, "", 7);
  SayLine(io, "");
  Thanks(io, "Thanks for using " + std::string(kProductName) + "! " + std::string(kVersion));
  SetColor(io, 9);
  Say(io, CenterText("Press *ANY* Key to Quit: ", 80));
  // Keys typed ahead are dropped before the wait, so that they cannot answer the prompt unseen.
  PurgeInput(io);
  FlushOutput(io);
  door.LastKey = GetKey(io);
  OutLine(io, "", 2);
  SetColor(io, 5);
  Say(io, CenterText("Now Returning to " + io.info.BbsName + "..", 80));
  Pause(io, 1200);

  door.log.Append(door.log.TimeText() + " - " + io.info.CallerName +
                  " has Quit and Returned to the BBS");
  door.log.Append(kLogRule);
  door.log.Close();
  DoorExit(io);
}

void DropFileError(Door& door) {
  Layer& io = door.io;
  LocalConsole& screen = io.screen;
  screen.ClearWindow();
  Put(screen, 140, CenterText("An ERROR Has Occurred!", 80));
  // The heading is already on the screen while the sirens sound; the line that points to the log
  // comes after them.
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
  // The system log is optional, and without one the error is only in the door's own log.
  if (io.env.system_log)
    io.env.system_log->Failure("FILE ERROR! DORINFO1.DEF Not Found - Program Aborted!");
  PrepareToWait(io);
  // Thrown directly, without DoorExit, since the line has not been opened at this point of the
  // start.
  throw ProgramEnd{0};
}

}  // namespace zorpy
