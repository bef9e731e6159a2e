#include "testing/test_screen.h"

#include <vterm.h>

#include <stdexcept>

#include "host/console_device.h"
#include "host/cp437.h"

namespace zorpy {

namespace {

// ANSI colour order (black, red, green, yellow, blue, magenta, cyan, white)
// in PC numbers.
constexpr uint8_t kPcColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

uint8_t PcColour(const VTermColor& colour, bool foreground) {
  if (VTERM_COLOR_IS_DEFAULT_FG(&colour)) return 7;
  if (VTERM_COLOR_IS_DEFAULT_BG(&colour)) return 0;
  if (!VTERM_COLOR_IS_INDEXED(&colour)) return foreground ? 7 : 0;
  uint8_t index = colour.indexed.idx;
  if (index >= 16) return foreground ? 7 : 0;
  return static_cast<uint8_t>(kPcColour[index & 7] | (index & 8));
}

}  // namespace

TestScreen::TestScreen(bool alternate_screen) : terminal_(vterm_new(kScreenRows, kScreenColumns)) {
  if (terminal_ == nullptr) throw std::runtime_error("vterm_new failed");
  vterm_set_utf8(terminal_, 1);
  screen_ = vterm_obtain_screen(terminal_);
  // One screen only, as a terminal set not to switch screens: what was last
  // drawn stays to be read after the program has given the terminal back.
  vterm_screen_enable_altscreen(screen_, alternate_screen ? 1 : 0);
  vterm_screen_reset(screen_, 1);
}

TestScreen::~TestScreen() { vterm_free(terminal_); }

void TestScreen::Catch(const std::string& sent) {
  if (sent.size() < caught_) caught_ = 0;
  vterm_input_write(terminal_, sent.data() + caught_, sent.size() - caught_);
  caught_ = sent.size();
  vterm_screen_flush_damage(screen_);
}

void TestScreen::CatchCp437(std::string_view bytes) {
  std::string text;
  for (char c : bytes) {
    auto byte = static_cast<uint8_t>(c);
    if (byte < 32 || byte == 127)
      text += c;
    else
      AppendUtf8(text, Cp437Glyph(byte));
  }
  vterm_input_write(terminal_, text.data(), text.size());
  vterm_screen_flush_damage(screen_);
}

uint8_t TestScreen::Char(int column, int row) const {
  VTermScreenCell cell{};
  if (!vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell)) return ' ';
  if (cell.chars[0] == 0) return ' ';
  std::optional<uint8_t> byte = Cp437Byte(cell.chars[0]);
  if (byte) return *byte;
  // The symbols the PC shows for control bytes are not keys, so they are
  // looked up the other way.
  for (int b = 1; b < 32; ++b)
    if (Cp437Glyph(static_cast<uint8_t>(b)) == cell.chars[0]) return static_cast<uint8_t>(b);
  return '?';
}

uint8_t TestScreen::Attribute(int column, int row) const {
  VTermScreenCell cell{};
  if (!vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell)) return 7;
  uint8_t foreground = PcColour(cell.fg, true);
  uint8_t background = PcColour(cell.bg, false);
  if (cell.attrs.bold) foreground |= 8;
  if (cell.attrs.reverse) std::swap(foreground, background);
  return static_cast<uint8_t>((cell.attrs.blink ? 128 : 0) | (background & 7) << 4 |
                              foreground);
}

std::string TestScreen::Row(int row) const {
  std::string text;
  for (int column = 1; column <= kScreenColumns; ++column)
    text += static_cast<char>(Char(column, row));
  return text;
}

std::string TestScreen::Text() const {
  std::string text;
  for (int row = 1; row <= kScreenRows; ++row) (text += Row(row)) += '\n';
  return text;
}

int TestScreen::cursor_column() const {
  VTermPos at{};
  vterm_state_get_cursorpos(vterm_obtain_state(terminal_), &at);
  return at.col + 1;
}

int TestScreen::cursor_row() const {
  VTermPos at{};
  vterm_state_get_cursorpos(vterm_obtain_state(terminal_), &at);
  return at.row + 1;
}

}  // namespace zorpy
