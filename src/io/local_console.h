// The sysop's local screen as the door sees it: 80x25 cells of character and
// attribute, a text window, a cursor and the current attribute. This model is
// the truth; the console device only paints it. Coordinates are 1-based.
// The model can fall behind a drawing that nobody has seen yet: the changes
// made meanwhile are kept and made after it, at the latest when anything
// reads the model.
#ifndef ZORPY_IO_LOCAL_CONSOLE_H_
#define ZORPY_IO_LOCAL_CONSOLE_H_

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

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
  int window_left() const { return Current().left_; }
  int window_top() const { return Current().top_; }
  int window_right() const { return Current().right_; }
  int window_bottom() const { return Current().bottom_; }

  // Writes at the cursor and moves on, wrapping at the window's right edge
  // and scrolling the window up below its last row. CR, LF, BS and BEL act.
  void Write(uint8_t byte);
  void Write(std::string_view bytes);
  void ClearWindow();
  void ClearToEndOfLine();

  // Positions relative to the window; a place outside it is ignored.
  void SetCursor(int column, int row);
  int CursorColumn() const {
    const LocalConsole& now = Current();
    return now.column_ - now.left_ + 1;
  }
  int CursorRow() const {
    const LocalConsole& now = Current();
    return now.row_ - now.top_ + 1;
  }

  // Writes straight into the cells from a place on the whole screen, running
  // on into the next row past column 80; ignores the window and the cursor.
  void PutCells(int column, int row, std::string_view text, uint8_t attr);

  const Cell& At(int column, int row) const { return Current().RowCells(row)[column - 1]; }
  // All 80x25 cells, row after row (valid until the next change).
  const Cell* cells() const;
  // The cursor on the whole screen.
  int ScreenColumn() const { return Current().column_; }
  int ScreenRow() const { return Current().row_; }

  // The characters of a screen row, for tests and reports.
  std::string RowText(int row) const;

  // How many bells have been rung, and a count that changes with every change
  // of the cells or the cursor, so that a painter can skip an unchanged screen.
  int bells() const { return Current().bells_; }
  uint64_t version() const { return Current().version_; }

  // Falls behind `draw`, a drawing on this model put off until CatchUp:
  // until then every change is kept instead of made. CatchUp runs `draw`
  // and then makes the kept changes in order, each with the attribute it
  // was asked with; any read of the model catches up first.
  void FallBehind(std::function<void()> draw);
  void CatchUp();
  bool behind() const { return static_cast<bool>(draw_); }

 private:
  // A change kept while behind.
  struct Change {
    enum Kind { kWindow, kWrite, kClearWindow, kClearToEndOfLine, kCursor, kCells } kind;
    uint8_t attribute;
    int a = 0, b = 0, c = 0, d = 0;
    std::string text;
  };
  // Keeps the change when behind; true when it was kept.
  bool Kept(Change change);
  // This model, caught up; reading catches up, though it changes nothing
  // that a reader could tell from the model having been drawn at once.
  const LocalConsole& Current() const {
    if (draw_) const_cast<LocalConsole*>(this)->CatchUp();
    return *this;
  }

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
  std::function<void()> draw_;
  std::vector<Change> kept_;
  int left_ = 1, top_ = 1, right_ = kScreenColumns, bottom_ = kScreenRows;
  int column_ = 1, row_ = 1;  // screen coordinates
  int bells_ = 0;
  uint64_t version_ = 0;
};

}  // namespace zorpy

#endif  // ZORPY_IO_LOCAL_CONSOLE_H_
