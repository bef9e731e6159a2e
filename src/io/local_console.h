// The sysop's local screen as the door sees it: 80x25 cells of character and
// attribute, a text window, a cursor and the current attribute. This model is
// the truth; the console device only paints it. Coordinates are 1-based.
#ifndef ZORPY_IO_LOCAL_CONSOLE_H_
#define ZORPY_IO_LOCAL_CONSOLE_H_

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "host/console_device.h"

namespace zorpy {

class LocalConsole {
 public:
  LocalConsole();

  // The current attribute, given to every cell written or cleared; the I/O
  // layer calls it LocalAttribute.
  uint8_t attribute = 7;

  // Confines output, clearing and positioning to the rectangle (screen
  // coordinates, inclusive) and puts the cursor at its top left.
  void SetWindow(int left, int top, int right, int bottom);
  int window_left() const { return left_; }
  int window_top() const { return top_; }
  int window_right() const { return right_; }
  int window_bottom() const { return bottom_; }

  // Writes at the cursor and moves on, wrapping at the window's right edge
  // and scrolling the window up below its last row. CR, LF, BS and BEL act.
  void Write(uint8_t byte);
  void Write(std::string_view bytes);
  void ClearWindow();
  void ClearToEndOfLine();

  // Positions relative to the window; a place outside it is ignored.
  void SetCursor(int column, int row);
  int CursorColumn() const { return column_ - left_ + 1; }
  int CursorRow() const { return row_ - top_ + 1; }

  // Writes straight into the cells from a place on the whole screen, running
  // on into the next row past column 80; ignores the window and the cursor.
  void PutCells(int column, int row, std::string_view text, uint8_t attr);

  const Cell& At(int column, int row) const { return RowCells(row)[column - 1]; }
  // All 80x25 cells, row after row (valid until the next change).
  const Cell* cells() const;
  // The cursor on the whole screen.
  int ScreenColumn() const { return column_; }
  int ScreenRow() const { return row_; }

  // The characters of a screen row, for tests and reports.
  std::string RowText(int row) const;

  // How many bells have been rung, and a count that changes with every change
  // of the cells or the cursor, so that a painter can skip an unchanged screen.
  int bells() const { return bells_; }
  uint64_t version() const { return version_; }

 private:
  void LineFeed();
  void ScrollUp();
  // The cells of a screen row (1-based), wherever the row is kept.
  Cell* RowCells(int row) { return &rows_[row_of_[row - 1] * kScreenColumns]; }
  const Cell* RowCells(int row) const { return &rows_[row_of_[row - 1] * kScreenColumns]; }

  // The rows are kept in any order, row_of_ naming the stored row that shows
  // on each screen row, so that scrolling the window turns the indices of
  // its rows round instead of moving every cell up.
  std::array<Cell, kScreenColumns * kScreenRows> rows_;
  std::array<uint8_t, kScreenRows> row_of_;
  mutable std::array<Cell, kScreenColumns * kScreenRows> in_order_;
  int left_ = 1, top_ = 1, right_ = kScreenColumns, bottom_ = kScreenRows;
  int column_ = 1, row_ = 1;  // screen coordinates
  int bells_ = 0;
  uint64_t version_ = 0;
};

}  // namespace zorpy

#endif  // ZORPY_IO_LOCAL_CONSOLE_H_
