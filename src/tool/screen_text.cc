#include "tool/screen_text.h"

#include <cstdint>

#include "host/cp437.h"
#include "io/text.h"

namespace zorpy {

namespace {

// The ANSI colour number of each of the PC's eight base colours.
constexpr int kAnsiOfPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

std::string Sgr(uint8_t attr) {
  int foreground = attr & 15;
  int background = (attr >> 4) & 7;
  std::string code = "\x1b[0;";
  if (attr & 128) code += "5;";
  code += DecimalText((foreground >= 8 ? 90 : 30) + kAnsiOfPc[foreground & 7]);
  code += ";" + DecimalText(40 + kAnsiOfPc[background]) + "m";
  return code;
}

// A character drawn in its own background colour (as the door's files hide
// their control bytes) cannot be seen.
bool Hidden(const Cell& cell) {
  return (cell.attr & 128) == 0 && (cell.attr & 15) == ((cell.attr >> 4) & 7);
}

// The character a cell shows.
char32_t Glyph(const Cell& cell) { return Hidden(cell) ? U' ' : Cp437Glyph(cell.ch); }

// A cell that shows nothing: a blank (or the glyphless 0 and 255, or a
// hidden character) on black.
bool Blank(const Cell& cell) {
  return (cell.ch == ' ' || cell.ch == 0 || cell.ch == 255 || Hidden(cell)) &&
         (cell.attr & 0x70) == 0;
}

}  // namespace

std::string Cp437LineText(std::string_view line) {
  std::u32string shown;
  for (char byte : line) {
    if (byte == '\b') {
      if (!shown.empty()) shown.pop_back();
    } else {
      shown.push_back(Cp437Glyph(static_cast<uint8_t>(byte)));
    }
  }
  std::string text;
  for (char32_t c : shown) AppendUtf8(text, c);
  return text;
}

std::string ScreenText(const LocalConsole& screen, bool colours) {
  std::string text;
  std::string blank_rows;  // held back until a later row shows something
  for (int row = screen.window_top(); row <= screen.window_bottom(); ++row) {
    int last = kScreenColumns;
    while (last > 0 && Blank(screen.At(last, row))) --last;
    if (last == 0) {
      blank_rows += "\n";
      continue;
    }
    text += blank_rows;
    blank_rows.clear();
    int attr = -1;
    for (int column = 1; column <= last; ++column) {
      const Cell& cell = screen.At(column, row);
      if (colours && cell.attr != attr) {
        attr = cell.attr;
        text += Sgr(cell.attr);
      }
      AppendUtf8(text, Glyph(cell));
    }
    if (colours) text += "\x1b[0m";
    text += "\n";
  }
  return text;
}

}  // namespace zorpy
