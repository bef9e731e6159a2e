// The sysop's local screen as the door sees it: 80x25 cells of character and
// attribute, a text window, a cursor, the place the cursor was saved at and
// the current attribute. This model is the truth; the console device only
// shows it, through Show, which paints what changed and rings the bells rung
// since. Coordinates are 1-based.
//
// The model can fall behind a display file's drawing, put off until the next
// wait (FallBehind): the changes made meanwhile are kept, in order, and made
// after it when the wait catches up (CatchUp, run by PrepareToWait alone).
// Reading the model never catches up and never changes it: the cells, the
// bells and the version are as last drawn; the window, and the cursor where
// it is known, are as they will stand once caught up.
#ifndef ZORPY_IO_SCREEN_LOCAL_CONSOLE_H_
#define ZORPY_IO_SCREEN_LOCAL_CONSOLE_H_

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "host/console_device.h"
#include "io/screen/put_off_drawing.h"

namespace zorpy {

// A place in the text window, as ANSI's "save cursor" keeps it.
struct CursorPlace {
  uint8_t column = 1;
  uint8_t row = 1;
};

class LocalConsole {
 public:
  LocalConsole();

  // The current attribute, given to every cell written or cleared by a call
  // that names none; the I/O layer calls it LocalAttribute.
  uint8_t attribute = 7;

  // Confines output, clearing and positioning to the rectangle (screen
  // coordinates, inclusive) and puts the cursor at its top left.
  void SetWindow(int left, int top, int right, int bottom);
  int window_left() const { return Now().left; }
  int window_top() const { return Now().top; }
  int window_right() const { return Now().right; }
  int window_bottom() const { return Now().bottom; }

  // Writes at the cursor and moves on, wrapping at the window's right edge
  // and scrolling the window up below its last row. CR, LF, BS and BEL act.
  // Cells written, and rows scrolled in, get `attr` (the current attribute
  // where none is named).
  void Write(uint8_t byte) { Write(byte, attribute); }
  void Write(std::string_view bytes) { Write(bytes, attribute); }
  void Write(uint8_t byte, uint8_t attr);
  void Write(std::string_view bytes, uint8_t attr);
  void ClearWindow() { ClearWindow(attribute); }
  void ClearWindow(uint8_t attr);
  void ClearToEndOfLine() { ClearToEndOfLine(attribute); }
  void ClearToEndOfLine(uint8_t attr);

  // Positions relative to the window; a place outside it is ignored.
  void SetCursor(int column, int row);
  // Moves the cursor by `columns` and `rows`, clamped to the 80x25 screen; a
  // place outside the window leaves it where it was.
  void StepCursor(int columns, int rows);
  // Keeps the cursor's place in the window, and puts it back there.
  void SaveCursor();
  void RestoreCursor();
  int CursorColumn() const { return Now().column - Now().left + 1; }
  int CursorRow() const { return Now().row - Now().top + 1; }

  // Writes straight into the cells from a place on the whole screen, running
  // on into the next row past column 80; ignores the window and the cursor.
  void PutCells(int column, int row, std::string_view text, uint8_t attr);

  const Cell& At(int column, int row) const { return RowCells(row)[column - 1]; }
  // All 80x25 cells, row after row (valid until the next change).
  const Cell* cells() const;
  // The cursor on the whole screen.
  int ScreenColumn() const { return Now().column; }
  int ScreenRow() const { return Now().row; }

  // The characters of a screen row, for tests and reports.
  std::string RowText(int row) const;

  // How many bells have been rung, and a count that changes with every change
  // of the cells or the cursor, so that a painter can skip an unchanged screen.
  int bells() const { return bells_; }
  uint64_t version() const { return version_; }

  // Sounds on `console` the bells rung since the last Show, and paints the
  // cells and the cursor there when they have changed since.
  void Show(ConsoleDevice& console);

  // Falls behind `drawing`, put off until the next wait: until CatchUp every
  // change is kept instead of made, with the attribute it was made with.
  // Behind already, the drawing takes its turn after the changes kept so far.
  void FallBehind(PutOffDrawing drawing);
  // Makes what was put off, in order: each drawing by `draw`, which draws it
  // on this model, and each change kept after it. A `draw` that throws ends
  // the catching up; what is left is dropped, its files closed.
  void CatchUp(const std::function<void(PutOffDrawing&)>& draw);
  bool behind() const { return behind_; }
  // Whether the cursor reads give where the cursor will stand once caught
  // up; false while a drawing put off may move it and nothing has placed it
  // since (a clear, a new window, a place inside the window). Always true
  // when not behind.
  bool cursor_known() const { return !behind_ || ahead_known_; }

 private:
  // The window and the cursor, in screen coordinates.
  struct Place {
    int left = 1, top = 1, right = kScreenColumns, bottom = kScreenRows;
    int column = 1, row = 1;
  };
  // A change kept while behind, or the turn of a drawing put off.
  struct Change {
    enum Kind {
      kWindow, kWrite, kClearWindow, kClearToEndOfLine, kCursor, kStep, kSave, kRestore,
      kCells, kDrawing
    } kind;
    uint8_t attribute;
    int a = 0, b = 0, c = 0, d = 0;
    std::string text;
  };
  // Keeps the change (any but a write), while behind, following where it
  // leaves the window and the cursor.
  void Keep(Change change);
  // The same for a write, added to the write kept last where it has the same
  // attribute.
  void KeepWrite(std::string_view bytes, uint8_t attr);
  void Apply(const Change& change);
  void Follow(const Change& change);
  // What the reads give: the model, or while behind what it will be.
  const Place& Now() const { return behind_ ? ahead_ : place_; }

  static void SetWindowOf(Place& place, int left, int top, int right, int bottom);
  static bool SetCursorOf(Place& place, int column, int row);
  static void StepCursorOf(Place& place, int columns, int rows);
  // Where writing `byte` leaves the cursor.
  static void Advance(Place& place, uint8_t byte);

  void LineFeed(uint8_t attr);
  void ScrollUp(uint8_t attr);
  // The cells of a screen row (1-based), wherever the row is kept.
  Cell* RowCells(int row) { return &rows_[row_of_[row - 1] * kScreenColumns]; }
  const Cell* RowCells(int row) const { return &rows_[row_of_[row - 1] * kScreenColumns]; }

  // The rows are kept in any order, row_of_ naming the stored row that shows
  // on each screen row, so that scrolling the window turns the indices of
  // its rows round instead of moving every cell up.
  std::array<Cell, kScreenColumns * kScreenRows> rows_;
  std::array<uint8_t, kScreenRows> row_of_;
  mutable std::array<Cell, kScreenColumns * kScreenRows> in_order_;
  Place place_;
  CursorPlace saved_;
  int bells_ = 0;
  uint64_t version_ = 0;

  // Showing.
  int bells_shown_ = 0;
  uint64_t shown_version_ = ~uint64_t{0};

  // Falling behind.
  bool behind_ = false;
  std::vector<Change> kept_;
  std::vector<PutOffDrawing> drawings_;
  Place ahead_;               // the window, and the cursor when known
  bool ahead_known_ = true;   // the cursor in ahead_ is where it will be
  CursorPlace ahead_saved_;   // the saved place, when known
  bool ahead_saved_known_ = true;
};

}  // namespace zorpy

#endif  // ZORPY_IO_SCREEN_LOCAL_CONSOLE_H_
