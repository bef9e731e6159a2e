// The sysop's terminal for tests: keys scripted on the virtual clock, and a
// record of what the door asked of the terminal. The screen itself is read
// from the door's LocalConsole model.
#ifndef ZORPY_TESTING_FAKE_CONSOLE_DEVICE_H_
#define ZORPY_TESTING_FAKE_CONSOLE_DEVICE_H_

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "host/console_device.h"
#include "testing/fake_clock.h"

namespace zorpy {

class FakeConsoleDevice : public ConsoleDevice {
 public:
  explicit FakeConsoleDevice(FakeClock* clock);

  // Keys the sysop types, due now or at a virtual time.
  void Type(std::string_view keys) { TypeAt(clock_->now_ms(), keys); }
  void TypeAt(int64_t at_ms, std::string_view keys);
  // The keyboard ends once the typed keys are read (standard input's end).
  void EndKeys() { ended_ = true; }

  bool HasColours() override { return has_colours; }
  void SetRemote(bool is_remote) override { remote = is_remote; }
  void Paint(const Cell* cells, int column, int row) override;
  bool Visible() override { return visible; }
  void Bell() override { ++bells; }
  bool KeyPending() override;
  uint8_t ReadKey() override;
  bool KeysEnded() override { return ended_ && keys_.empty(); }
  void Report(std::string_view line) override { reports.emplace_back(line); }
  void Restore() override { restored = true; }

  bool has_colours = true;
  // Whether a sysop's terminal is there to see the screen.
  bool visible = true;
  bool remote = false;
  int paints = 0;
  // Every painted screen, row after row, when keep_screens is set.
  bool keep_screens = false;
  std::vector<std::vector<Cell>> screens;
  // The text of a painted screen's row (1-based).
  std::string ScreenRowText(size_t screen, int row) const;
  // Whether any painted screen holds `text` on one row.
  bool EverShowed(std::string_view text) const;
  int bells = 0;
  bool restored = false;
  std::vector<std::string> reports;

 private:
  struct Key {
    int64_t at_ms;
    uint8_t byte;
  };
  FakeClock* clock_;
  std::deque<Key> keys_;
  bool ended_ = false;
};

}  // namespace zorpy

#endif  // ZORPY_TESTING_FAKE_CONSOLE_DEVICE_H_
