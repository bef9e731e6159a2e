// The sysop's terminal: the screen the door's in-memory local console is
// painted on and the keyboard the sysop types on. CursesConsole is the real
// one (or headless, with no terminal); FakeConsoleDevice scripts keys for tests.
#ifndef ZORPY_HOST_CONSOLE_DEVICE_H_
#define ZORPY_HOST_CONSOLE_DEVICE_H_

#include <cstdint>
#include <string_view>

namespace zorpy {

// One cell of the PC text screen: a code page 437 character and its attribute
// (bits 0-3 foreground, 4-6 background, 7 blink).
struct Cell {
  uint8_t ch = ' ';
  uint8_t attr = 7;
  bool operator==(const Cell&) const = default;
};

inline constexpr int kScreenColumns = 80;
inline constexpr int kScreenRows = 25;

class ConsoleDevice {
 public:
  virtual ~ConsoleDevice() = default;

  // False when the sysop's terminal reports no colours: the door then treats
  // the display as monochrome. Must not draw anything.
  virtual bool HasColours() = 0;

  // Told once the drop file has been read: in remote mode standard input and
  // output belong to the caller, so they stop being the sysop's terminal.
  virtual void SetRemote(bool remote) = 0;

  // Shows the 80x25 cells (row after row) with the cursor at the 1-based
  // screen position. Does nothing when there is no terminal.
  virtual void Paint(const Cell* cells, int cursor_column, int cursor_row) = 0;

  // Someone can see what Paint shows: there is a terminal to paint on. The
  // door leaves the local screen model undrawn where nobody can.
  virtual bool Visible() = 0;

  // Sounds the sysop's bell.
  virtual void Bell() = 0;

  // The keyboard. An extended key reads as 0 and then its PC scan code.
  virtual bool KeyPending() = 0;
  virtual uint8_t ReadKey() = 0;
  // True once a headless local keyboard (standard input) has ended.
  virtual bool KeysEnded() = 0;

  // A one-line report of a failed file operation, for standard error when
  // there is no terminal to show it and standard error is not the caller's.
  virtual void Report(std::string_view line) = 0;

  // Gives the terminal back as it was found. Safe to call more than once.
  virtual void Restore() = 0;
};

}  // namespace zorpy

#endif  // ZORPY_HOST_CONSOLE_DEVICE_H_
