// zorpy-wall: the sysop's tool for the wall, run from a shell. It shows,
// sets or clears the one-liner, prints the activity log and keeps the wall
// in step with the board's InterBBS echo area, through the door's own code,
// on the wall directory given with -d (or the current one).
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "door/activity_log.h"
#include "host/posix_clock.h"
#include "host/posix_files.h"
#include "host/posix_input_wait.h"
#include "host/posix_system_log.h"
#include "host/posix_users.h"
#include "tool/ibol_state.h"
#include "tool/report_console.h"
#include "tool/wall_commands.h"
#include "tool/wall_tool_args.h"
#include "tool/wall_trust.h"
#include "wall/wall_files.h"

namespace {

// Root, or the user named with --user, on each of the wall's files and, for
// ibol, in the echo area it writes its posts into: the first refusal of
// tool/wall_trust.h, or empty.
std::string Refusal(zorpy::PosixFiles& files, const zorpy::Trust& trust,
                    const std::string& wall_dir, const std::string& area) {
  using namespace zorpy;
  IdNames names{[](uint32_t uid) { return UserName(uid); },
                [](uint32_t gid) { return GroupName(gid); }};
  std::vector<std::string> wall(kWallFiles.begin(), kWallFiles.end());
  wall.emplace_back(kLogName);
  wall.emplace_back(kIbolStateName);
  // The area's own entry, so that the directory checked is the area itself.
  if (!area.empty()) wall.push_back(area + "/.");
  for (const std::string& name : wall) {
    std::vector<PathStep> steps;
    // A name that leads nowhere fails the command itself, as it would anyway.
    if (files.Trace(name, &steps) != 0) continue;
    std::string refusal = TrustRefusal(steps, trust, wall_dir, names);
    if (!refusal.empty()) return refusal;
  }
  return "";
}

}  // namespace

int main(int argc, char** argv) {
  using namespace zorpy;
  std::vector<std::string> args(argv + 1, argv + argc);
  WallToolCommand command;
  std::string error;
  if (!ParseWallToolArgs(args, &command, &error)) {
    std::cerr << "zorpy-wall: " << error << "; see zorpy-wall --help\n";
    return 2;
  }
  // Answered before anything is looked at, so that they touch no file.
  if (command.kind == WallToolCommand::kHelp || command.kind == WallToolCommand::kVersion) {
    std::cout << (command.kind == WallToolCommand::kHelp ? WallToolHelp()
                                                          : "zorpy-wall " ZORPY_VERSION "\n")
              << std::flush;
    return std::cout ? 0 : 1;
  }
  // Whoever --user names, the tool is from here on; root stays root only
  // where root alone may write.
  Trust trust;
  bool checked = geteuid() == 0;
  if (!command.user.empty()) {
    UserIds ids;
    if (!LookUpUser(command.user, &ids, &error) || !BecomeUser(ids, &error)) {
      std::cerr << "zorpy-wall: " << Escaped(error) << "\n";
      return 1;
    }
    trust = Trust{Trust::kUser, ids.uid, ids.name};
    checked = true;
  }
  std::error_code ignored;
  if (!std::filesystem::is_directory(command.wall_dir, ignored)) {
    std::cerr << "zorpy-wall: " << Escaped(command.wall_dir) << " is not a directory\n";
    return 2;
  }
  if (command.kind == WallToolCommand::kIbol) {
    // The area as one path, however it was given: the files are reached
    // from the wall's directory, and the state file remembers it.
    std::error_code failed;
    std::filesystem::path area = std::filesystem::canonical(command.area, failed);
    if (failed || !std::filesystem::is_directory(area, failed)) {
      std::cerr << "zorpy-wall: " << Escaped(command.area) << " is not a directory\n";
      return 2;
    }
    command.area = area.string();
  }
  // A file-size limit makes a write fail (and the save with it) rather than
  // end the program halfway.
  std::signal(SIGXFSZ, SIG_IGN);
  PosixFiles files(command.wall_dir);
  if (checked) {
    std::string area = command.kind == WallToolCommand::kIbol ? command.area : "";
    if (std::string refusal = Refusal(files, trust, command.wall_dir, area); !refusal.empty()) {
      std::cerr << "zorpy-wall: " << refusal << "\n";
      return 1;
    }
  }
  PosixClock clock;
  ReportConsole console(std::cerr);
  PosixInputWait input({});  // no keys: a wait is a pause
  // Reports go to the system log too, such as why ibol, run by the board's
  // event with nobody to read its output, skipped another board's message.
  std::filesystem::path wall = std::filesystem::absolute(command.wall_dir, ignored);
  PosixSystemLog system_log("zorpy-wall", "wall directory " + wall.lexically_normal().string());
  Env env{&clock, &files, nullptr, &console, nullptr, &system_log, &input};
  bool colours = !command.plain && isatty(1) == 1;
  int code = RunWallCommand(env, command, colours, std::cout);
  std::cout << std::flush;
  return code;
}
