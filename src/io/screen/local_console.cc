/*
 * Keeps a model of the local text screen, with its cells, window, cursor and saved cursor, and
 * paints it on a console device when it has changed. Normally each change goes straight into the
 * model. After FallBehind has put a drawing off, later changes are only queued behind it, while
 * Follow and KeepWrite work out in ahead_ where the window and cursor will be. CatchUp then
 * replays the queue in its original order. Cursor positions are given relative to the window, but
 * stored in place_ as screen positions counted from 1.
 */
#include "io/screen/local_console.h"

#include <algorithm>
#include <cstddef>
#include <utility>

#include "io/char_codes.h"

namespace zorpy {

namespace {

// The bytes that do something other than fill a cell.
bool Acts(uint8_t byte) { return byte == kCr || byte == kLf || byte == kBs || byte == kBel; }

// Fills `count` cells with blanks in `attribute`, doubling a copied stretch
// rather than storing one cell at a time.
void BlankRow(Cell* cells, size_t count, uint8_t attribute) {
  // The first cell is stored unconditionally below, so an empty stretch has to leave here.
  if (count == 0) return;
  cells[0] = Cell{' ', attribute};
  // For 80 cells the filled part grows 1, 2, 4 and so on to 64, and the last copy is cut to the
  // remaining 16.
  for (size_t done = 1; done < count; done *= 2)
    std::copy_n(cells, std::min(done, count - done), cells + done);
}

}  // namespace

// row_of_ tells which stored row holds each screen row. It starts in order, and ScrollUp later
// rotates it instead of moving cells.
LocalConsole::LocalConsole() {
  rows_.fill(Cell{});
  for (size_t row = 0; row < row_of_.size(); ++row) row_of_[row] = static_cast<uint8_t>(row);
}

// Scrolling can leave the stored rows out of screen order, so they are gathered into in_order_
// first. The next call overwrites the buffer this pointer refers to.
const Cell* LocalConsole::cells() const {
  for (int row = 1; row <= kScreenRows; ++row)
    std::copy_n(RowCells(row), kScreenColumns, &in_order_[(row - 1) * kScreenColumns]);
  return in_order_.data();
}

// Bells are counted apart from the version, so each one rings even if several came since the last
// call. Queued changes raise neither count and stay unseen until CatchUp.
void LocalConsole::Show(ConsoleDevice& console) {
  for (; bells_shown_ < bells_; ++bells_shown_) console.Bell();
  if (shown_version_ == version_) return;
  shown_version_ = version_;
  console.Paint(cells(), place_.column, place_.row);
}

// Placing the window and the cursor, on the model and on what it will be.

void LocalConsole::SetWindowOf(Place& place, int left, int top, int right, int bottom) {
  // Left and top are settled first because they are the lower limits for right and bottom. Asking
  // for 70, 1, 60, 30 gives columns 70 to 70 and rows 1 to 25, with the cursor at the window's top
  // left.
  left = std::clamp(left, 1, kScreenColumns);
  right = std::clamp(right, left, kScreenColumns);
  top = std::clamp(top, 1, kScreenRows);
  bottom = std::clamp(bottom, top, kScreenRows);
  place = Place{left, top, right, bottom, left, top};
}

// In a window starting at column 10, column 3 means screen column 12. A position outside the
// window is refused with false and the cursor stays put; it is not clamped.
bool LocalConsole::SetCursorOf(Place& place, int column, int row) {
  int x = place.left + column - 1, y = place.top + row - 1;
  if (column < 1 || row < 1 || x > place.right || y > place.bottom) return false;
  place.column = x, place.row = y;
  return true;
}

// The target is clamped to the screen, not to the window. In a full window, column 78 plus 5 stops
// at 80; in a window of rows 1 to 24, a step down from row 24 aims at 25 and is refused.
void LocalConsole::StepCursorOf(Place& place, int columns, int rows) {
  int column = place.column - place.left + 1 + columns;
  int row = place.row - place.top + 1 + rows;
  SetCursorOf(place, std::clamp(column, 1, kScreenColumns), std::clamp(row, 1, kScreenRows));
}

// Moves a cursor just as Write does, but touches no cells and rings nothing. The two must stay in
// step, or the predicted cursor drifts from the one CatchUp produces. On the bottom row the cursor
// stays, since there the window scrolls instead.
void LocalConsole::Advance(Place& place, uint8_t byte) {
  switch (byte) {
    case kCr:
      place.column = place.left;
      return;
    case kLf:
      if (place.row < place.bottom) ++place.row;
      return;
    case kBs:
      if (place.column > place.left) --place.column;
      return;
    case kBel:
      return;
    default:
      if (++place.column > place.right) {
        place.column = place.left;
        if (place.row < place.bottom) ++place.row;
      }
  }
}

// Falling behind and catching up.

void LocalConsole::FallBehind(PutOffDrawing drawing) {
  // The prediction starts from the real place only at the first drawing put off. A later one must
  // go on from ahead_, which already includes the queued changes.
  if (!behind_) {
    behind_ = true;
    ahead_ = place_;
    ahead_saved_ = saved_;
    ahead_known_ = ahead_saved_known_ = true;
  }
  // Records the index the drawing is about to get, so this must come before the push_back.
  Keep({Change::kDrawing, 0, static_cast<int>(drawings_.size()), 0, 0, 0, {}});
  drawings_.push_back(std::move(drawing));
}

void LocalConsole::CatchUp(const std::function<void(PutOffDrawing&)>& draw) {
  if (!behind_) return;
  // The queue is taken out and behind_ cleared before the replay, because Apply uses the ordinary
  // change methods, which would otherwise queue everything again.
  std::vector<Change> kept = std::move(kept_);
  std::vector<PutOffDrawing> drawings = std::move(drawings_);
  kept_.clear();
  drawings_.clear();
  behind_ = false;
  for (const Change& change : kept) {
    if (change.kind == Change::kDrawing) {
      draw(drawings[static_cast<size_t>(change.a)]);
    } else {
      Apply(change);
    }
  }
}

void LocalConsole::KeepWrite(std::string_view bytes, uint8_t attr) {
  // From an unknown place the bytes lead to another unknown place, so nothing is followed then.
  if (ahead_known_) {
    for (char byte : bytes) Advance(ahead_, static_cast<uint8_t>(byte));
  }
  // Runs of writes in one attribute are kept as one, appended to the last
  // with no record made for them.
  if (!kept_.empty() && kept_.back().kind == Change::kWrite && kept_.back().attribute == attr) {
    kept_.back().text.append(bytes);
  } else {
    kept_.push_back({Change::kWrite, attr, 0, 0, 0, 0, std::string(bytes)});
  }
}

void LocalConsole::Keep(Change change) {
  Follow(change);
  kept_.push_back(std::move(change));
}

// Valid only while behind_ is false. CatchUp passes drawings to its callback itself, so kDrawing
// has nothing to do here.
void LocalConsole::Apply(const Change& change) {
  switch (change.kind) {
    case Change::kWindow:
      SetWindow(change.a, change.b, change.c, change.d);
      break;
    case Change::kWrite:
      Write(change.text, change.attribute);
      break;
    case Change::kClearWindow:
      ClearWindow(change.attribute);
      break;
    case Change::kClearToEndOfLine:
      ClearToEndOfLine(change.attribute);
      break;
    case Change::kCursor:
      SetCursor(change.a, change.b);
      break;
    case Change::kStep:
      StepCursor(change.a, change.b);
      break;
    case Change::kSave:
      SaveCursor();
      break;
    case Change::kRestore:
      RestoreCursor();
      break;
    case Change::kCells:
      PutCells(change.a, change.b, change.text, change.attribute);
      break;
    case Change::kDrawing:
      break;
  }
}

// What a kept change will do to the window and the cursor: the window is
// always known (a drawing never sets it), the cursor until a drawing's turn
// and again once something places it.
void LocalConsole::Follow(const Change& change) {
  Place& place = ahead_;
  switch (change.kind) {
    case Change::kWindow:
      SetWindowOf(place, change.a, change.b, change.c, change.d);
      ahead_known_ = true;
      break;
    case Change::kClearWindow:
      place.column = place.left, place.row = place.top;
      ahead_known_ = true;
      break;
    case Change::kCursor:
      // A refused position moves nothing, so an unknown cursor stays unknown.
      if (SetCursorOf(place, change.a, change.b)) ahead_known_ = true;
      break;
    case Change::kStep:
      if (ahead_known_) StepCursorOf(place, change.a, change.b);
      break;
    case Change::kSave:
      // Saving an unknown cursor makes the saved one unknown as well, whatever numbers are stored
      // with it.
      ahead_saved_known_ = ahead_known_;
      ahead_saved_ = {static_cast<uint8_t>(place.column - place.left + 1),
                      static_cast<uint8_t>(place.row - place.top + 1)};
      break;
    case Change::kRestore:
      if (!ahead_saved_known_) {
        ahead_known_ = false;
      } else if (SetCursorOf(place, ahead_saved_.column, ahead_saved_.row)) {
        ahead_known_ = true;
      }
      break;
    case Change::kDrawing:
      // What the drawing will do to the cursor and the saved cursor shows only when it is drawn.
      ahead_known_ = ahead_saved_known_ = false;
      break;
    case Change::kWrite:  // kept by KeepWrite, which follows it itself
    case Change::kClearToEndOfLine:
    case Change::kCells:
      break;
  }
}

// The changes.

void LocalConsole::SetWindow(int left, int top, int right, int bottom) {
  if (behind_) return Keep({Change::kWindow, attribute, left, top, right, bottom, {}});
  SetWindowOf(place_, left, top, right, bottom);
  ++version_;
}

void LocalConsole::Write(uint8_t byte, uint8_t attr) {
  if (behind_) {
    char text = static_cast<char>(byte);
    // A view of the local byte is enough, as KeepWrite copies the text.
    return KeepWrite(std::string_view(&text, 1), attr);
  }
  ++version_;
  switch (byte) {
    case kCr:
      place_.column = place_.left;
      return;
    case kLf:
      LineFeed(attr);
      return;
    case kBs:
      if (place_.column > place_.left) --place_.column;
      return;
    case kBel:
      ++bells_;
      return;
    default:
      RowCells(place_.row)[place_.column - 1] = Cell{byte, attr};
      // The wrap comes as soon as the last column is filled, so the cursor never rests outside the
      // window.
      if (++place_.column > place_.right) {
        place_.column = place_.left;
        LineFeed(attr);
      }
  }
}

void LocalConsole::Write(std::string_view bytes, uint8_t attr) {
  if (behind_) return KeepWrite(bytes, attr);
  // Runs of plain characters go straight into the row's cells, as far as the
  // window's right edge; everything else goes through Write(byte).
  const uint8_t* at = reinterpret_cast<const uint8_t*>(bytes.data());
  const uint8_t* end = at + bytes.size();
  while (at < end) {
    // The right edge column is left to Write(byte), which does the wrap and any scroll.
    if (Acts(*at) || place_.column >= place_.right) {
      Write(*at++, attr);
      continue;
    }
    Cell* cell = &RowCells(place_.row)[place_.column - 1];
    // With the cursor at column 75 and the edge at 80, at most five characters go in here, filling
    // 75 to 79 and leaving the cursor on 80.
    const uint8_t* stop =
        at + std::min<std::ptrdiff_t>(end - at, place_.right - place_.column);
    const uint8_t* from = at;
    while (at < stop && !Acts(*at)) *cell++ = Cell{*at++, attr};
    place_.column += static_cast<int>(at - from);
    version_ += static_cast<uint64_t>(at - from);
  }
}

// Keeps the column; a return to the left edge is up to the caller.
void LocalConsole::LineFeed(uint8_t attr) {
  if (place_.row < place_.bottom) {
    ++place_.row;
  } else {
    ScrollUp(attr);
  }
}

void LocalConsole::ScrollUp(uint8_t attr) {
  const Place& p = place_;
  if (p.left == 1 && p.right == kScreenColumns) {
    // Whole rows: the window's top row, blanked, becomes its bottom row.
    std::rotate(row_of_.begin() + (p.top - 1), row_of_.begin() + p.top,
                row_of_.begin() + p.bottom);
    BlankRow(RowCells(p.bottom), kScreenColumns, attr);
    return;
  }
  // A narrower window shares its stored rows with cells outside it, so its own cells have to be
  // copied. Going from the top down reads each row before it is overwritten.
  for (int row = p.top; row < p.bottom; ++row)
    std::copy_n(RowCells(row + 1) + (p.left - 1), p.right - p.left + 1,
                RowCells(row) + (p.left - 1));
  std::fill_n(RowCells(p.bottom) + (p.left - 1), p.right - p.left + 1, Cell{' ', attr});
}

void LocalConsole::ClearWindow(uint8_t attr) {
  if (behind_) return Keep({Change::kClearWindow, attr, 0, 0, 0, 0, {}});
  const Place& p = place_;
  for (int row = p.top; row <= p.bottom; ++row)
    std::fill_n(RowCells(row) + (p.left - 1), p.right - p.left + 1, Cell{' ', attr});
  place_.column = p.left, place_.row = p.top;
  ++version_;
}

void LocalConsole::ClearToEndOfLine(uint8_t attr) {
  if (behind_) return Keep({Change::kClearToEndOfLine, attr, 0, 0, 0, 0, {}});
  Cell* from = RowCells(place_.row);
  // Column 10 with a right edge of 80 blanks offsets 9 to 79, both edges included. The cursor does
  // not move.
  std::fill(from + (place_.column - 1), from + place_.right, Cell{' ', attr});
  ++version_;
}

void LocalConsole::SetCursor(int column, int row) {
  if (behind_) return Keep({Change::kCursor, attribute, column, row, 0, 0, {}});
  if (SetCursorOf(place_, column, row)) ++version_;
}

// Must give the same result as StepCursorOf, which predicts this step while the model is behind.
void LocalConsole::StepCursor(int columns, int rows) {
  if (behind_) return Keep({Change::kStep, attribute, columns, rows, 0, 0, {}});
  if (SetCursorOf(place_,
                  std::clamp(CursorColumn() + columns, 1, kScreenColumns),
                  std::clamp(CursorRow() + rows, 1, kScreenRows)))
    ++version_;
}

// The position is saved relative to the window. If the window has since become smaller,
// RestoreCursor may be refused and leave the cursor alone.
void LocalConsole::SaveCursor() {
  if (behind_) return Keep({Change::kSave, attribute, 0, 0, 0, 0, {}});
  saved_ = {static_cast<uint8_t>(CursorColumn()), static_cast<uint8_t>(CursorRow())};
}

void LocalConsole::RestoreCursor() {
  if (behind_) return Keep({Change::kRestore, attribute, 0, 0, 0, 0, {}});
  SetCursor(saved_.column, saved_.row);
}

// Works in screen positions and ignores both window and cursor, which is why Follow skips it. Text
// running past column 80 goes on in the next row, and whatever would fall below row 25 is dropped:
// four characters from column 79 of row 25 leave two.
void LocalConsole::PutCells(int column, int row, std::string_view text,
                            uint8_t attr) {
  if (behind_) return Keep({Change::kCells, attr, column, row, 0, 0, std::string(text)});
  if (row < 1 || column < 1) return;
  for (char c : text) {
    if (column > kScreenColumns) column = 1, ++row;
    if (row > kScreenRows) break;
    Cell cell{static_cast<uint8_t>(c), attr};
    // The status fields are rewritten on every pass of the key wait; only a
    // real change needs painting.
    Cell& place = RowCells(row)[column - 1];
    if (place != cell) {
      place = cell;
      ++version_;
    }
    ++column;
  }
}

// Always a full row wide, with trailing blanks kept.
std::string LocalConsole::RowText(int row) const {
  std::string text;
  for (int column = 1; column <= kScreenColumns; ++column)
    text += static_cast<char>(At(column, row).ch);
  return text;
}

}  // namespace zorpy
