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

#include "host/posix_clock.h"
#include "host/posix_files.h"
#include "host/posix_input_wait.h"
#include "host/posix_system_log.h"
#include "tool/report_console.h"
#include "tool/wall_commands.h"
#include "tool/wall_tool_args.h"

int main(int argc, char** argv) {
  using namespace zorpy;
  std::vector<std::string> args(argv + 1, argv + argc);
  WallToolCommand command;
  std::string error;
  if (!ParseWallToolArgs(args, &command, &error)) {
    std::cerr << "zorpy-wall: " << error << "\n" << kWallToolUsage;
    return 2;
  }
  std::error_code ignored;
  if (!std::filesystem::is_directory(command.wall_dir, ignored)) {
    std::cerr << "zorpy-wall: " << command.wall_dir << " is not a directory\n";
    return 2;
  }
  if (command.kind == WallToolCommand::kIbol) {
    // The area as one path, however it was given: the files are reached
    // from the wall's directory, and the state file remembers it.
    std::error_code failed;
    std::filesystem::path area = std::filesystem::canonical(command.area, failed);
    if (failed || !std::filesystem::is_directory(area, failed)) {
      std::cerr << "zorpy-wall: " << command.area << " is not a directory\n";
      return 2;
    }
    command.area = area.string();
  }
  // A file-size limit makes a write fail (and the save with it) rather than
  // end the program halfway.
  std::signal(SIGXFSZ, SIG_IGN);
  PosixClock clock;
  PosixFiles files(command.wall_dir);
  ReportConsole console(std::cerr);
  PosixInputWait input({});  // no keys: a wait is a pause
  // ibol, run by the board's event with nobody to read its output, says
  // there why it skipped another board's message.
  std::optional<PosixSystemLog> system_log;
  if (command.kind == WallToolCommand::kIbol) system_log.emplace("zorpy-wall");
  Env env{&clock, &files, nullptr, &console, nullptr,
          system_log ? &*system_log : nullptr, &input};
  bool colours = !command.plain && isatty(1) == 1;
  std::string out;
  int code = RunWallCommand(env, command, colours, &out);
  std::cout << out << std::flush;
  return code;
}
