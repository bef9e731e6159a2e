// zorpy: the door as a board runs it, in the node directory, with the
// caller's line on standard input and output. It reads no command line.
#include <exception>
#include <iostream>
#include <string>

#include "door/door.h"
#include "host/posix_clock.h"
#include "host/posix_files.h"
#include "host/posix_line.h"
#include "host/signals.h"

namespace zorpy {
namespace {

// Until the sysop's terminal has its driver, the door runs headless: nothing
// is painted and there is no local keyboard, so a local visit ends at once as
// a lost carrier would. A report of a failed file operation goes to standard
// error in local mode only: with a caller, standard error may be the line.
class HeadlessConsole : public ConsoleDevice {
 public:
  bool HasColours() override { return true; }
  void SetRemote(bool remote) override { remote_ = remote; }
  void Paint(const Cell*, int, int) override {}
  void Bell() override {}
  bool KeyPending() override { return false; }
  uint8_t ReadKey() override { return 0; }
  bool KeysEnded() override { return true; }
  void Report(std::string_view line) override {
    if (!remote_) std::cerr << line << '\n';
  }
  void Restore() override {}

 private:
  bool remote_ = false;
};

class SilentSpeaker : public Speaker {
 public:
  void Tone(int) override {}
  void Off() override {}
};

}  // namespace
}  // namespace zorpy

int main() {
  using namespace zorpy;
  InstallSignalHandlers();
  PosixClock clock;
  PosixFiles files(".");
  HeadlessConsole console;
  SilentSpeaker speaker;
  PosixLine line(0, 1, &clock);
  Env env{&clock, &files, &line, &console, &speaker};
  int code = 1;
  try {
    code = RunDoor(env);
  } catch (const std::exception&) {
    line.Release();
    console.Restore();
    throw;
  }
  console.Restore();
  return code;
}
