#include "door/door.h"

#include "door/date_text.h"
#include "door/endings.h"
#include "door/main_menu.h"
#include "door/title_screen.h"
#include "io/ansi_detect.h"
#include "io/console_output.h"
#include "io/door_exit.h"
#include "io/door_init.h"
#include "io/drop_file.h"
#include "io/open_link.h"
#include "io/program_end.h"
#include "io/status_line.h"
#include "io/text.h"
#include "io/wait.h"
#include "wall/one_liner_files.h"

namespace zorpy {

namespace {

constexpr uint8_t kStatusRow = 25;

void LogStart(Door& door) {
  const CallerInfo& info = door.io.info;
  LocalTime now = door.io.env.clock->Now();
  std::string line = "ZoRpY/*/oNE  * Fired Up by " + door.AuthorName;
  if (door.io.line.OnLine()) {
    line += " at " + DecimalText(info.BaudRate) + " BPS at " + TimeText(now) +
            " on " + DateText(now) + "..";
  } else {
    line += " in LoCaL mOdE at " + TimeText(now) + "..";
  }
  door.log.Append(line);
}

// Tests the caller's terminal and settles the emulation and the character
// set by what it answers.
void ModeBanner(Door& door, RunConfig& config) {
  Layer& io = door.io;
  if (io.line.OnLine()) {
    bool ansi = DetectAnsi(io);
    if (io.settings.Charset == CallerCharset::kAuto)
      config.settings.Charset =
          ansi && DetectUtf8(io) ? CallerCharset::kUtf8 : CallerCharset::kCp437;
    if (ansi) {
      ClearScreen(io);
      SetColor(io, 10);
      SayLine(io, "ANSi Detected!");
      config.info.Emulation = kAnsi;
      DrawEmulationTag(io);
      Pause(io, 1000);
    } else {
      ClearScreen(io);
      SayLine(io, "ANSi NOT Detected!");
      config.info.Emulation = kPlain;
      DrawEmulationTag(io);
      Pause(io, 1500);
    }
  } else {
    ClearScreen(io);
    SetColor(io, 138);  // blinking light green
    SayLine(io, "LoCaL/*/MoDe");
    Pause(io, 1500);
  }
}

// The log's line for how the visit ended, where neither Q nor L ended it
// and the log was open; empty for the door's own endings.
std::string EndingLine(Door& door, const ProgramEnd& end) {
  std::string stamp = door.log.TimeText() + " - ";
  const std::string& name = door.io.info.CallerName;
  switch (end.how) {
    case VisitEnd::kCarrierLost:
      return stamp + name + " Lost Carrier..";
    case VisitEnd::kIdleLimit:
      return stamp + name + " was Timed Out for Keyboard Inactivity..";
    case VisitEnd::kTimeLimit:
      return stamp + name + " has Exceeded the Daily Time Limit..";
    case VisitEnd::kFileFailure:
      return stamp + "FILE ERROR! * " + end.failure + " - Program Aborted!";
    case VisitEnd::kOrderly:
      break;
  }
  return "";
}

// What is left to do once the visit has ended: the log told how, where it
// ended otherwise than by the door's own endings; and after a failed file,
// which ends the run without DoorExit, the caller's colours reset and what
// the caller was told let out. Returns the exit code.
int FinishEnd(Door& door, const ProgramEnd& end) {
  Layer& io = door.io;
  std::string line = EndingLine(door, end);
  if (end.how == VisitEnd::kFileFailure) {
    ResetCallerColours(io);
    DrainOutput(io);
    door.log.AppendAfterEnd(line);
    return end.exit_code;
  }
  if (line.empty()) return end.exit_code;
  try {
    door.log.Append(line);
  } catch (const ProgramEnd& failed) {
    return failed.exit_code;
  }
  return end.exit_code;
}

}  // namespace

void StartDoor(Door& door, RunConfig& config) {
  Layer& io = door.io;
  DoorInit(io, config);
  config.settings.Charset = door.Charset;
  config.settings.ShortPauses = door.ShortPauses;
  FinishCutShortSaves(*io.env.files, io.env.system_log);
  door.log.Open();
  ReadDropFile(io, &config.info, "");
  if (io.state.LastError == kFileNotFound) DropFileError(door);
  door.AuthorName = io.info.CallerName;
  LogStart(door);
  OpenLink(io, config, kStatusRow);
  ModeBanner(door, config);
}

int RunDoor(const Env& env, CallerCharset charset, int history, bool short_pauses) {
  RunConfig config;
  Layer io(env, config);
  Door door(io);
  door.Charset = charset;
  door.HistoryShown = history;
  door.ShortPauses = short_pauses;
  try {
    StartDoor(door, config);
    TitleScreen(door);
    MainMenu(door);
    QuitToBbs(door);
  } catch (const ProgramEnd& end) {
    return FinishEnd(door, end);
  }
}

}  // namespace zorpy
