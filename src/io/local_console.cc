/*
 * Keeps the sysop's screen as cells in memory and applies writes, clears, scrolling and cursor
 * moves to it. Each public change first offers itself to Kept, which queues it while a put-off
 * drawing is pending; CatchUp later runs that drawing and replays the queue through the same
 * methods. Rows are reached through the index table row_of_, so a full-width scroll turns indices
 * instead of moving cells. The version count goes up with changes, which lets a painter skip a
 * screen that has stayed the same.
 */
#include "io/local_console.h"

#include "io/char_codes.h"

#include <algorithm>
#include <cstddef>

namespace zorpy {

namespace {


// The bytes that do something other than fill a cell.
bool Acts(uint8_t byte) { return byte == kCr || byte == kLf || byte == kBs || byte == kBel; }

// Fills `count` cells with blanks in `attribute`, doubling a copied stretch
// rather than storing one cell at a time.
void BlankRow(Cell* cells, size_t count, uint8_t attribute) {
  // The first cell is stored before any copying, so an empty stretch has to leave here. For 80
  // cells the filled part grows 1, 2, 4 and so on to 64, and the last copy is cut to 16.
  if (count == 0) return;
  cells[0] = Cell{' ', attribute};
  for (size_t done = 1; done < count; done *= 2)
    std::copy_n(cells, std::min(done, count - done), cells + done);
}

}  // namespace

LocalConsole::LocalConsole() {
  rows_.fill(Cell{});
  for (size_t row = 0; row < row_of_.size(); ++row) row_of_[row] = static_cast<uint8_t>(row);
}

const Cell* LocalConsole::cells() const {
  // RowCells reads the rows as they stand, so the model has to catch up before the copy. The copy
  // itself is needed because scrolling leaves the stored rows out of screen order.
  Current();
  for (int row = 1; row <= kScreenRows; ++row)
    std::copy_n(RowCells(row), kScreenColumns, &in_order_[(row - 1) * kScreenColumns]);
  return in_order_.data();
}

void LocalConsole::FallBehind(std::function<void()> draw) {
  // An earlier drawing and its queue are finished first, so there is never more than one drawing
  // pending and the order of changes holds.
  CatchUp();
  draw_ = std::move(draw);
}

void LocalConsole::CatchUp() {
  if (!draw_) return;
  std::function<void()> draw = std::move(draw_);
  // Emptied before anything is drawn: `draw` and the replay use the public methods, which would
  // otherwise queue their changes again or call CatchUp from within itself. A moved-from function
  // is not sure to be empty, hence the explicit null.
  draw_ = nullptr;
  std::vector<Change> kept = std::move(kept_);
  kept_.clear();
  draw();
  // The replay sets the attribute change by change, so the value standing after the drawing is
  // saved here and put back at the end.
  uint8_t live = attribute;
  for (const Change& change : kept) {
    attribute = change.attribute;
    switch (change.kind) {
      case Change::kWindow:
        SetWindow(change.a, change.b, change.c, change.d);
        break;
      case Change::kWrite:
        Write(change.text);
        break;
      case Change::kClearWindow:
        ClearWindow();
        break;
      case Change::kClearToEndOfLine:
        ClearToEndOfLine();
        break;
      case Change::kCursor:
        SetCursor(change.a, change.b);
        break;
      case Change::kCells:
        PutCells(change.a, change.b, change.text, static_cast<uint8_t>(change.c));
        break;
    }
  }
  attribute = live;
}

bool LocalConsole::Kept(Change change) {
  if (!draw_) return false;
  // Callers pass 0 in this field; the attribute in force at the time of the request is filled in
  // here, as it may be another by the time of the replay.
  change.attribute = attribute;
  // Runs of writes are kept as one.
  if (change.kind == Change::kWrite && !kept_.empty() && kept_.back().kind == Change::kWrite &&
      kept_.back().attribute == attribute) {
    // Writing "ab" and then "c" in one attribute is kept as "abc". Any other change in between
    // starts a new entry, so the order is not disturbed.
    kept_.back().text += change.text;
  } else {
    kept_.push_back(std::move(change));
  }
  return true;
}

void LocalConsole::SetWindow(int left, int top, int right, int bottom) {
  if (Kept({Change::kWindow, 0, left, top, right, bottom, {}})) return;
  // The right edge is held to the left one already clamped, so the window has at least one column:
  // 90 to 10 becomes 80 to 80. The rows work the same way.
  left = std::clamp(left, 1, kScreenColumns);
  right = std::clamp(right, left, kScreenColumns);
  top = std::clamp(top, 1, kScreenRows);
  bottom = std::clamp(bottom, top, kScreenRows);
  left_ = left, top_ = top, right_ = right, bottom_ = bottom;
  column_ = left_, row_ = top_;
  ++version_;
}

void LocalConsole::Write(uint8_t byte) {
  if (Kept({Change::kWrite, 0, 0, 0, 0, 0, std::string(1, static_cast<char>(byte))})) return;
  ++version_;
  switch (byte) {
    case kCr:
      column_ = left_;
      return;
    case kLf:
      LineFeed();
      return;
    case kBs:
      // Only moves the cursor, stopping at the window's left edge; the cell keeps its character
      // until something is written over it.
      if (column_ > left_) --column_;
      return;
    case kBel:
      ++bells_;
      return;
    default:
      RowCells(row_)[column_ - 1] = Cell{byte, attribute};
      // The wrap comes at once, not with the next character, so filling the window's bottom right
      // cell already scrolls it.
      if (++column_ > right_) {
        column_ = left_;
        LineFeed();
      }
  }
}

void LocalConsole::Write(std::string_view bytes) {
  if (Kept({Change::kWrite, 0, 0, 0, 0, 0, std::string(bytes)})) return;
  // Runs of plain characters go straight into the row's cells, as far as the
  // window's right edge; everything else goes through Write(byte).
  const uint8_t* at = reinterpret_cast<const uint8_t*>(bytes.data());
  const uint8_t* end = at + bytes.size();
  while (at < end) {
    // The last column is left to Write(byte), so that wrapping is done in one place. From column 1
    // of a full-width window a run fills at most 79 cells, and the 80th character goes this way.
    if (Acts(*at) || column_ >= right_) {
      Write(*at++);
      continue;
    }
    Cell* cell = &RowCells(row_)[column_ - 1];
    const uint8_t* stop = at + std::min<std::ptrdiff_t>(end - at, right_ - column_);
    const uint8_t* from = at;
    while (at < stop && !Acts(*at)) *cell++ = Cell{*at++, attribute};
    column_ += static_cast<int>(at - from);
    // Adds one for each byte, as writing them singly would have done.
    version_ += static_cast<uint64_t>(at - from);
  }
}

void LocalConsole::LineFeed() {
  if (row_ < bottom_) {
    ++row_;
  } else {
    ScrollUp();
  }
}

void LocalConsole::ScrollUp() {
  // Only a full-width window may turn the indices, because a stored row also holds the cells
  // beside a narrower window, and those must stay where they are.
  if (left_ == 1 && right_ == kScreenColumns) {
    // Whole rows: the window's top row, blanked, becomes its bottom row.
    std::rotate(row_of_.begin() + (top_ - 1), row_of_.begin() + top_, row_of_.begin() + bottom_);
    BlankRow(RowCells(bottom_), kScreenColumns, attribute);
    return;
  }
  // Goes from the top down, so that each row is copied up before the next step overwrites it.
  for (int row = top_; row < bottom_; ++row)
    std::copy_n(RowCells(row + 1) + (left_ - 1), right_ - left_ + 1, RowCells(row) + (left_ - 1));
  std::fill_n(RowCells(bottom_) + (left_ - 1), right_ - left_ + 1, Cell{' ', attribute});
}

void LocalConsole::ClearWindow() {
  if (Kept({Change::kClearWindow, 0, 0, 0, 0, 0, {}})) return;
  for (int row = top_; row <= bottom_; ++row)
    std::fill_n(RowCells(row) + (left_ - 1), right_ - left_ + 1, Cell{' ', attribute});
  column_ = left_, row_ = top_;
  ++version_;
}

void LocalConsole::ClearToEndOfLine() {
  if (Kept({Change::kClearToEndOfLine, 0, 0, 0, 0, 0, {}})) return;
  Cell* from = RowCells(row_);
  std::fill(from + (column_ - 1), from + right_, Cell{' ', attribute});
  ++version_;
}

void LocalConsole::SetCursor(int column, int row) {
  if (Kept({Change::kCursor, 0, column, row, 0, 0, {}})) return;
  int x = left_ + column - 1, y = top_ + row - 1;
  // Leaves before the version is raised, so an ignored position causes no repaint. In a window
  // starting at column 10, column 3 is screen column 12.
  if (column < 1 || row < 1 || x > right_ || y > bottom_) return;
  column_ = x, row_ = y;
  ++version_;
}

void LocalConsole::PutCells(int column, int row, std::string_view text,
                            uint8_t attr) {
  if (Kept({Change::kCells, 0, column, row, attr, 0, std::string(text)})) return;
  if (row < 1 || column < 1) return;
  for (char c : text) {
    // "abc" put at column 79 places "c" in column 1 of the next row; what would run past the last
    // row is dropped.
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

std::string LocalConsole::RowText(int row) const {
  Current();
  std::string text;
  for (int column = 1; column <= kScreenColumns; ++column)
    text += static_cast<char>(At(column, row).ch);
  return text;
}

}  // namespace zorpy
