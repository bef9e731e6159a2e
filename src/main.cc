// zorpy: the door as a board runs it, in the node directory, with the
// caller's line on standard input and output. It reads no command line.
#include <exception>
#include <string>

#include "door/door.h"
#include "host/curses_console.h"
#include "host/posix_clock.h"
#include "host/posix_files.h"
#include "host/posix_speaker.h"
#include "host/signals.h"

namespace zorpy {
namespace {

// Until the caller's line has its driver, a remote visit finds no driver.
class NoLine : public Line {
 public:
  bool Initialise() override { return false; }
  std::string Identity() override { return ""; }
  void Transmit(std::string_view) override {}
  void WriteOut() override {}
  bool DataWaiting() override { return false; }
  bool CarrierPresent() override { return true; }
  uint8_t Receive() override { return 0; }
  void SetDtr(bool) override {}
  void Drain() override {}
  void Purge() override {}
  void Release() override {}
};

}  // namespace
}  // namespace zorpy

int main() {
  using namespace zorpy;
  InstallSignalHandlers();
  PosixClock clock;
  PosixFiles files(".");
  CursesConsole console(CursesConsole::FromEnvironment());
  PosixSpeaker speaker(console);
  NoLine line;
  clock.Watch([&console] { return console.input_fd(); });
  Env env{&clock, &files, &line, &console, &speaker};
  int code = 1;
  try {
    code = RunDoor(env);
  } catch (...) {
    console.Restore();
    throw;
  }
  console.Restore();
  return code;
}
