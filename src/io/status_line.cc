/*
 * Draws the status line in a fixed order: DrawStatusLine sets the text window, puts the cursor
 * back into it, blanks a row the line has left, and then writes the fields. DrawnStatusRow holds
 * the row last drawn, 0 for none, and tells DrawEmulationTag whether there is a line to draw on.
 */
#include "io/status_line.h"

#include <string>

#include "io/text.h"

namespace zorpy {

namespace {

constexpr std::string_view kSystemTags[] = {"    ", "  DV", "OS/2", " Win"};
constexpr std::string_view kTerminalTags[] = {"Mono", "Ansi", "Avt0"};
const std::string kBlankRow(80, ' ');

void SetWindowFor(Layer& io, int& row) {
  LocalConsole& screen = io.screen;
  int status_row = io.settings.StatusRow;
  if (status_row == 0) {
    screen.SetWindow(1, 1, 80, 25);
  } else if (status_row <= 10) {
    screen.SetWindow(1, status_row + 2, 80, 25);
  } else if (status_row <= 25) {
    int gap = io.settings.StatusGap;
    int last = status_row - gap - 1;
    // With StatusRow 25 and a gap of 1, last is 23: a cursor on row 25 causes two scrolls and row
    // becomes 23. This comes before SetWindow, since the smaller window would no longer scroll
    // rows 24 and 25.
    if (row > last) {
      // Scroll the text up and out of the rows the status line needs.
      for (int i = 0; i < gap; ++i) screen.Write('\n');
      screen.Write("\r\n");
      row -= gap + 1;
    }
    screen.SetWindow(1, 1, 80, last);
  }
}

}  // namespace

void PutScreenText(LocalConsole& screen, int column, int row, std::string_view text,
                   uint8_t attribute) {
  screen.PutCells(column, row, text, attribute);
}

void DrawEmulationTag(Layer& io) {
  int row = io.settings.StatusRow;
  if (row == 0 || io.state.DrawnStatusRow != row) return;
  if (io.info.Emulation < std::size(kTerminalTags))
    PutScreenText(io.screen, 55, row, kTerminalTags[io.info.Emulation], io.settings.EmulationTagColor);
  else
    PutScreenText(io.screen, 55, row, "    ", io.settings.StatusBarColor);
}

void DrawStatusLine(Layer& io) {
  LocalConsole& screen = io.screen;
  int column = screen.CursorColumn(), row = screen.CursorRow();
  SetWindowFor(io, row);
  screen.SetCursor(column, row);
  // Read back, because a place outside the new window is not taken and the cursor then stands at
  // the window's top left.
  int placed_column = screen.CursorColumn(), placed_row = screen.CursorRow();

  const DoorSettings& s = io.settings;
  if (io.state.DrawnStatusRow != s.StatusRow) {
    if (io.state.DrawnStatusRow != 0)
      PutScreenText(io.screen, 1, io.state.DrawnStatusRow, kBlankRow, 7);
    // Noted before DrawEmulationTag runs, which draws nothing while the two rows differ.
    io.state.DrawnStatusRow = s.StatusRow;
  }
  if (s.StatusRow == 0) return;

  int r = s.StatusRow;
  PutScreenText(io.screen, 1, r, kBlankRow, s.StatusBarColor);
  PutScreenText(io.screen, 2, r, Fit(io.info.CallerName, 21), s.NameColor);
  PutScreenText(io.screen, 61, r, "KP:      TL: ", s.StatusLabelColor);
  if (s.Multitasker < std::size(kSystemTags))
    PutScreenText(io.screen, 44, r, kSystemTags[s.Multitasker], s.SystemTagColor);
  DrawEmulationTag(io);
  if (!io.line.OnLine()) {
    PutScreenText(io.screen, 49, r, "Local", s.RateColor);
  } else {
    std::string rate = DecimalText(io.info.BaudRate);
    // Right-aligned to end in column 53: 2400 starts in column 50, 115200 in column 48.
    PutScreenText(io.screen, 54 - static_cast<int>(rate.size()), r, rate, s.RateColor);
  }
  screen.SetCursor(placed_column, placed_row);
}

}  // namespace zorpy
