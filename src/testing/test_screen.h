// A terminal emulator for tests: the bytes a terminal is sent (by curses, on
// the sysop's terminal) become the 80x25 cells a person would see, read back
// as code page 437 text and PC colours. Built on libvterm, with one screen by
// default: what was drawn last stays readable after the program gave the
// terminal back. With two, it switches screens as xterm does.
#ifndef ZORPY_TESTING_TEST_SCREEN_H_
#define ZORPY_TESTING_TEST_SCREEN_H_

#include <cstdint>
#include <string>
#include <string_view>

struct VTerm;
struct VTermScreen;

namespace zorpy {

class TestScreen {
 public:
  explicit TestScreen(bool alternate_screen = false);
  ~TestScreen();
  TestScreen(const TestScreen&) = delete;
  TestScreen& operator=(const TestScreen&) = delete;

  // Takes what the terminal has been sent so far, of which the first call's
  // part has already been taken: pass the whole growing text each time.
  void Catch(const std::string& sent);
  // Takes bytes in code page 437, as a terminal set to that code page reads
  // them: the control bytes as controls, every other byte as its glyph.
  void CatchCp437(std::string_view bytes);

  // Row `row` (1 to 25) as code page 437 bytes, 80 of them.
  std::string Row(int row) const;
  // Every row, joined with line feeds.
  std::string Text() const;
  bool Shows(std::string_view text) const { return Text().find(text) != std::string::npos; }

  // The character and PC attribute (foreground, background, blink) of a cell,
  // columns and rows from 1. Bold on a dark foreground counts as bright, as
  // eight-colour terminals show the PC's bright colours.
  uint8_t Char(int column, int row) const;
  uint8_t Attribute(int column, int row) const;

  int cursor_column() const;
  int cursor_row() const;

 private:
  VTerm* terminal_;
  VTermScreen* screen_;
  size_t caught_ = 0;
};

}  // namespace zorpy

#endif  // ZORPY_TESTING_TEST_SCREEN_H_
