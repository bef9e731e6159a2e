// zorpy: the door as a board runs it, in the node directory, with the
// caller's line on standard input and output. It reads no command line but
// --help and --version.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

#include "door/door.h"
#include "host/curses_console.h"
#include "host/posix_clock.h"
#include "host/posix_files.h"
#include "host/posix_input_wait.h"
#include "host/posix_line.h"
#include "host/posix_speaker.h"
#include "host/posix_system_log.h"
#include "host/signals.h"
#include "io/line/caller_charset.h"
#include "io/wait.h"
#include "wall/history_page.h"

namespace {

constexpr char kHelp[] =
    "usage: zorpy\n"
    "The one-liner door ZoRpY/*/oNE, for one caller: a board starts it in the\n"
    "node directory, where it reads the drop file DORINFO1.DEF, with the\n"
    "caller's line on its standard input and output. It takes no arguments;\n"
    "boards with a directory per node run it through zorpy-node. See zorpy(6).\n"
    "\n"
    "  --help     show this and exit\n"
    "  --version  show the version and exit\n";

}  // namespace

int main(int argc, char** argv) {
  using namespace zorpy;
  // No board passes the door an argument: these two are a sysop's at a
  // shell, and are answered before anything is opened. Any other command
  // line is ignored.
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "--version") == 0)) {
    std::fputs(argv[1][2] == 'h' ? kHelp : "zorpy " ZORPY_VERSION "\n", stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  InstallSignalHandlers();
  PosixClock clock;
  PosixFiles files(".");
  CursesConsole console(CursesConsole::FromEnvironment());
  PosixSpeaker speaker(console, [&console] { return console.terminal_fd(); });
  // Destroyed on every way out of main, which gives a tty its settings back.
  PosixLine line(0, 1);
  // Each part that owns a descriptor the door reads names it at every wait.
  PosixInputWait input({[&line] { return line.input_fd(); },
                        [&console] { return console.input_fd(); }});
  PosixSystemLog system_log;
  Env env{&clock, &files, &line, &console, &speaker, &system_log, &input};
  // What the caller's terminal is sent; unset or unknown is code page 437.
  const char* charset_name = std::getenv("ZORPY_CHARSET");
  CallerCharset charset =
      ParseCharset(charset_name ? charset_name : "").value_or(CallerCharset::kCp437);
  // How many earlier one-liners the reader shows; unset or not a number is
  // none, the reader without its page.
  const char* history_count = std::getenv("ZORPY_HISTORY");
  int history = ParseHistoryCount(history_count ? history_count : "");
  // Each fixed pause cut to a quarter of a second with "short"; unset or
  // anything else keeps them.
  const char* pauses = std::getenv("ZORPY_PAUSES");
  bool short_pauses = ParseShortPauses(pauses ? pauses : "");
  int code = 1;
  try {
    code = RunDoor(env, charset, history, short_pauses);
  } catch (...) {
    line.Release();
    console.Restore();
    throw;
  }
  console.Restore();
  return code;
}
