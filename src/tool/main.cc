// zorpy-wall: the sysop's tool for the wall, run from a shell. It shows,
// sets or clears the one-liner and prints the activity log through the
// door's own code, on the wall directory given with -d (or the current one).
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "host/posix_clock.h"
#include "host/posix_files.h"
#include "host/posix_input_wait.h"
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
  // A file-size limit makes a write fail (and the save with it) rather than
  // end the program halfway.
  std::signal(SIGXFSZ, SIG_IGN);
  PosixClock clock;
  PosixFiles files(command.wall_dir);
  ReportConsole console(std::cerr);
  PosixInputWait input({});  // no keys: a wait is a pause
  Env env{&clock, &files, nullptr, &console, nullptr, nullptr, &input};
  bool colours = !command.plain && isatty(1) == 1;
  std::string out;
  int code = RunWallCommand(env, command, colours, &out);
  std::cout << out << std::flush;
  return code;
}
