// The sysop's terminal under ncursesw: paints the door's 80x25 cells and
// reads the sysop's keys as PC key bytes. Without a terminal it is headless:
// nothing is painted and, in local mode, standard input's bytes are the keys;
// ncursesw is loaded only once there is a terminal (host/curses_library.h).
#ifndef ZORPY_HOST_CURSES_CONSOLE_H_
#define ZORPY_HOST_CURSES_CONSOLE_H_

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "host/console_device.h"

namespace zorpy {

struct CursesLibrary;

struct ConsoleOptions {
  // The sysop's terminal device, used in local and remote mode alike; empty
  // for none (then standard input and output when both are terminals, in
  // local mode only).
  std::string device;
  // The terminfo name of the terminal; "ansi" when empty or unknown.
  std::string terminal_type;
  int in_fd = 0;
  int out_fd = 1;
  int err_fd = 2;
};

// How a terminal shows the 16 PC colours: not at all, as 8 colours with bold
// for the bright ones, or as 16.
enum class Palette { kMono, kEight, kSixteen };
Palette PaletteFor(int colours, int pairs);

// How one attribute byte is drawn: curses colour numbers, the colour pair
// that holds them (pair 0 is light grey on black) and the video attributes.
struct CellLook {
  short foreground = 7;
  short background = 0;
  short pair = 0;
  bool bold = false;
  bool blink = false;
  bool reverse = false;
  bool operator==(const CellLook&) const = default;
};
CellLook LookOf(uint8_t attr, Palette palette);

// The PC key bytes for what curses read: a function key code when
// `function_key`, else a character. Empty for keys the door has no use for.
std::string KeyBytes(int code, bool function_key);

class CursesConsole : public ConsoleDevice {
 public:
  // ZORPY_CONSOLE names the device, TERM its type; standard descriptors.
  static ConsoleOptions FromEnvironment();

  explicit CursesConsole(ConsoleOptions options);
  ~CursesConsole() override;
  CursesConsole(const CursesConsole&) = delete;
  CursesConsole& operator=(const CursesConsole&) = delete;

  bool HasColours() override;
  void SetRemote(bool remote) override;
  void Paint(const Cell* cells, int cursor_column, int cursor_row) override;
  bool Visible() override { return UsingTerminal(); }
  void Bell() override;
  bool KeyPending() override;
  // Waits for a key when none is pending; 0 when there is no keyboard.
  uint8_t ReadKey() override;
  bool KeysEnded() override;
  void Report(std::string_view line) override;
  // Gives the terminal back with its modes as they were, the door's last
  // screen drawn once more on the terminal's own screen so that it stays in
  // view after the door has ended.
  void Restore() override;

  // The descriptor the sysop's keys arrive on, for the input wait; -1 when
  // there are none. It may change after SetRemote and the first paint.
  int input_fd() const;
  // The sysop's terminal while the console uses it, for the speaker; -1
  // when there is none.
  int terminal_fd() const;

 private:
  struct Curses;

  bool UsingTerminal() const;
  bool HeadlessLocal() const;
  int TerminalIn() const;
  int TerminalOut() const;
  std::optional<Palette> DetectPalette();
  bool StartCurses();
  void Draw();
  // Ends curses and gives the terminal its settings back; with
  // `keep_screen`, the last painted screen is drawn again after.
  void GiveBack(bool keep_screen);
  std::string LastScreenBytes();
  void ReadTerminalKeys();
  void ReadStandardInput();

  ConsoleOptions options_;
  int device_fd_ = -1;
  bool stdio_terminal_ = false;  // standard input and output are terminals
  bool remote_known_ = false;
  bool remote_ = false;
  bool terminal_failed_ = false;  // unknown type, or hung up
  bool restored_ = false;
  std::optional<Palette> palette_;
  std::string type_;  // the terminfo name in use
  const CursesLibrary* library_ = nullptr;  // loaded with the palette
  std::unique_ptr<Curses> curses_;

  std::deque<uint8_t> keys_;
  bool input_ended_ = false;

  std::array<Cell, kScreenColumns * kScreenRows> painted_{};
  int painted_column_ = 0, painted_row_ = 0;  // 0: nothing painted yet
};

// Gives back the terminal of the console drawing now, if any, for exit paths
// that skip destructors: it runs at exit and suits a terminate handler.
void RestoreActiveConsole() noexcept;

}  // namespace zorpy

#endif  // ZORPY_HOST_CURSES_CONSOLE_H_
