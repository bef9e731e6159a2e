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
  if (count == 0) return;
  cells[0] = Cell{' ', attribute};
  for (size_t done = 1; done < count; done *= 2)
    std::copy_n(cells, std::min(done, count - done), cells + done);
}

}  // namespace

LocalConsole::LocalConsole() { cells_.fill(Cell{}); }

void LocalConsole::SetWindow(int left, int top, int right, int bottom) {
  left = std::clamp(left, 1, kScreenColumns);
  right = std::clamp(right, left, kScreenColumns);
  top = std::clamp(top, 1, kScreenRows);
  bottom = std::clamp(bottom, top, kScreenRows);
  left_ = left, top_ = top, right_ = right, bottom_ = bottom;
  column_ = left_, row_ = top_;
  ++version_;
}

void LocalConsole::Write(uint8_t byte) {
  ++version_;
  switch (byte) {
    case kCr:
      column_ = left_;
      return;
    case kLf:
      LineFeed();
      return;
    case kBs:
      if (column_ > left_) --column_;
      return;
    case kBel:
      ++bells_;
      return;
    default:
      cells_[(row_ - 1) * kScreenColumns + (column_ - 1)] = Cell{byte, attribute};
      if (++column_ > right_) {
        column_ = left_;
        LineFeed();
      }
  }
}

void LocalConsole::Write(std::string_view bytes) {
  // Runs of plain characters go straight into the row's cells, as far as the
  // window's right edge; everything else goes through Write(byte).
  const uint8_t* at = reinterpret_cast<const uint8_t*>(bytes.data());
  const uint8_t* end = at + bytes.size();
  while (at < end) {
    if (Acts(*at) || column_ >= right_) {
      Write(*at++);
      continue;
    }
    Cell* cell = &cells_[(row_ - 1) * kScreenColumns + (column_ - 1)];
    const uint8_t* stop = at + std::min<std::ptrdiff_t>(end - at, right_ - column_);
    const uint8_t* from = at;
    while (at < stop && !Acts(*at)) *cell++ = Cell{*at++, attribute};
    column_ += static_cast<int>(at - from);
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
  if (left_ == 1 && right_ == kScreenColumns) {
    // Whole rows: one move of the window's lower rows up by one.
    auto first = cells_.begin() + (top_ - 1) * kScreenColumns;
    std::copy(first + kScreenColumns, cells_.begin() + bottom_ * kScreenColumns, first);
    BlankRow(&cells_[(bottom_ - 1) * kScreenColumns], kScreenColumns, attribute);
    return;
  }
  for (int row = top_; row < bottom_; ++row) {
    auto from = cells_.begin() + row * kScreenColumns + (left_ - 1);
    std::copy(from, from + (right_ - left_ + 1),
              cells_.begin() + (row - 1) * kScreenColumns + (left_ - 1));
  }
  auto last = cells_.begin() + (bottom_ - 1) * kScreenColumns + (left_ - 1);
  std::fill(last, last + (right_ - left_ + 1), Cell{' ', attribute});
}

void LocalConsole::ClearWindow() {
  for (int row = top_; row <= bottom_; ++row) {
    auto from = cells_.begin() + (row - 1) * kScreenColumns + (left_ - 1);
    std::fill(from, from + (right_ - left_ + 1), Cell{' ', attribute});
  }
  column_ = left_, row_ = top_;
  ++version_;
}

void LocalConsole::ClearToEndOfLine() {
  auto from = cells_.begin() + (row_ - 1) * kScreenColumns;
  std::fill(from + (column_ - 1), from + right_, Cell{' ', attribute});
  ++version_;
}

void LocalConsole::SetCursor(int column, int row) {
  int x = left_ + column - 1, y = top_ + row - 1;
  if (column < 1 || row < 1 || x > right_ || y > bottom_) return;
  column_ = x, row_ = y;
  ++version_;
}

void LocalConsole::PutCells(int column, int row, std::string_view text,
                            uint8_t attr) {
  if (row < 1 || column < 1) return;
  size_t index = static_cast<size_t>((row - 1) * kScreenColumns + (column - 1));
  for (char c : text) {
    if (index >= cells_.size()) break;
    Cell cell{static_cast<uint8_t>(c), attr};
    // The status fields are rewritten on every pass of the key wait; only a
    // real change needs painting.
    if (cells_[index] != cell) {
      cells_[index] = cell;
      ++version_;
    }
    ++index;
  }
}

std::string LocalConsole::RowText(int row) const {
  std::string text;
  for (int column = 1; column <= kScreenColumns; ++column)
    text += static_cast<char>(At(column, row).ch);
  return text;
}

}  // namespace zorpy
