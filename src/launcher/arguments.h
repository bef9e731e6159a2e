// zorpy-node's command line: `zorpy-node WALL_DIR DROP_FILE`, or --help or
// --version alone, which touch no file.
#ifndef ZORPY_LAUNCHER_ARGUMENTS_H_
#define ZORPY_LAUNCHER_ARGUMENTS_H_

#include <string>
#include <string_view>
#include <vector>

namespace zorpy {

inline constexpr std::string_view kLauncherUsage = "usage: zorpy-node WALL_DIR DROP_FILE";

struct LauncherArguments {
  enum class Action { kRun, kHelp, kVersion, kWrong };
  Action action = Action::kWrong;
  std::string wall;  // WALL_DIR and DROP_FILE as given, for kRun
  std::string drop;
};

// The arguments after the program's name. Anything but two words that are
// not empty, or one --help or --version, is kWrong.
LauncherArguments ParseLauncherArguments(const std::vector<std::string>& words);

// What --help prints: the usage line and a few lines on what it does.
std::string LauncherHelp();

}  // namespace zorpy

#endif  // ZORPY_LAUNCHER_ARGUMENTS_H_
