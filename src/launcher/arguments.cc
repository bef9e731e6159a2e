/*
 * Turns the launcher's words into an action by their number and exact text alone, without looking
 * at the paths, and holds the text that help prints.
 */
#include "launcher/arguments.h"

namespace zorpy {

LauncherArguments ParseLauncherArguments(const std::vector<std::string>& words) {
  // Starts as kWrong with both paths empty, so words that match no branch below need no branch of
  // their own.
  LauncherArguments arguments;
  if (words.size() == 1 && words[0] == "--help") {
    arguments.action = LauncherArguments::Action::kHelp;
  } else if (words.size() == 1 && words[0] == "--version") {
    arguments.action = LauncherArguments::Action::kVersion;
  } else if (words.size() == 2 && !words[0].empty() && !words[1].empty()) {
    arguments.action = LauncherArguments::Action::kRun;
    arguments.wall = words[0];
    arguments.drop = words[1];
  }
  return arguments;
}

std::string LauncherHelp() {
  // The view is made a string first so that + can join the literals to it.
  return std::string(kLauncherUsage) +
         "\n"
         "Runs the door zorpy for one caller in the directory of DROP_FILE, the\n"
         "node directory, with its one-liner files and log linked to the shared\n"
         "wall in WALL_DIR. DROP_FILE is the board's DORINFOn.DEF, DOOR.SYS or\n"
         "DOOR32.SYS. See zorpy-node(6).\n"
         "\n"
         "  --help     show this and exit\n"
         "  --version  show the version and exit\n";
}

}  // namespace zorpy
