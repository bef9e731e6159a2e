// The sysop's console as zorpy-wall has it: no screen of the door's to
// paint and no keys, only the one-line report of a failed file operation,
// written to a stream (standard error).
#ifndef ZORPY_TOOL_REPORT_CONSOLE_H_
#define ZORPY_TOOL_REPORT_CONSOLE_H_

#include <cstdint>
#include <ostream>
#include <string_view>

#include "host/console_device.h"

namespace zorpy {

class ReportConsole : public ConsoleDevice {
 public:
  explicit ReportConsole(std::ostream& reports) : reports_(reports) {}

  bool HasColours() override { return true; }
  void SetRemote(bool) override {}
  void Paint(const Cell*, int, int) override {}
  // show reads the local screen model, so display files must be drawn on it.
  bool Visible() override { return true; }
  void Bell() override {}
  bool KeyPending() override { return false; }
  uint8_t ReadKey() override { return 0; }
  // No keyboard, but nothing that ended either: the guards that run while a
  // save waits for the lock must not take it for a hang-up.
  bool KeysEnded() override { return false; }
  void Report(std::string_view line) override { reports_ << "zorpy-wall: " << line << "\n"; }
  void Restore() override {}

 private:
  std::ostream& reports_;
};

}  // namespace zorpy

#endif  // ZORPY_TOOL_REPORT_CONSOLE_H_
