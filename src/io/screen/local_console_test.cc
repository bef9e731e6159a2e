/*
 * Checks the local screen model through its public calls: a call sequence is run on a fresh
 * LocalConsole, then cells, cursor, bells and version are read back. The first group covers direct
 * changes: wrapping, scrolling, clearing and writing straight into cells. The
 * LocalConsoleBehindTest group puts a drawing off with FallBehind, makes more changes, and
 * compares what is read before CatchUp with what stands after it; Look and kDrawing serve that
 * group. The last test runs Show against a console device that only records its calls.
 */
#include "io/screen/local_console.h"

#include <gtest/gtest.h>

#include <functional>
#include <string_view>
#include <utility>
#include <string>
#include <vector>

#include "io/screen/put_off_drawing.h"

namespace zorpy {
namespace {

TEST(LocalConsoleTest, EightyCharactersWrapToTheNextRowAndScrollAtTheBottom) {
  LocalConsole screen;
  screen.SetWindow(1, 1, 80, 23);
  // The wrap comes as soon as column 80 is written, not with the next character, so the cursor
  // already stands in column 1 of row 2 when the write returns.
  screen.Write(std::string(80, 'a'));
  EXPECT_EQ(screen.CursorColumn(), 1);
  EXPECT_EQ(screen.CursorRow(), 2);

  screen.SetCursor(1, 23);
  screen.Write(std::string(80, 'z'));  // fills the last row: scrolls at once
  EXPECT_EQ(screen.CursorRow(), 23);
  EXPECT_EQ(screen.RowText(22), std::string(80, 'z'));
  EXPECT_EQ(screen.RowText(23), std::string(80, ' '));
  EXPECT_EQ(screen.RowText(24), std::string(80, ' '));  // outside the window
}

TEST(LocalConsoleTest, ControlBytesMoveTheCursorAndWriteNothing) {
  LocalConsole screen;
  // BS moves back without erasing: the cursor goes from column 3 to 2, and the 'b' is still there
  // in the check of row 1 below.
  screen.Write("ab\b");
  EXPECT_EQ(screen.CursorColumn(), 2);
  screen.Write("\r");
  EXPECT_EQ(screen.CursorColumn(), 1);
  screen.Write("\b\b");  // BS at column 1 does nothing
  EXPECT_EQ(screen.CursorColumn(), 1);
  screen.Write("\n\a");
  EXPECT_EQ(screen.CursorRow(), 2);
  EXPECT_EQ(screen.CursorColumn(), 1);
  EXPECT_EQ(screen.bells(), 1);
  EXPECT_EQ(screen.RowText(1).substr(0, 3), "ab ");
  EXPECT_EQ(screen.RowText(2), std::string(80, ' '));
}

TEST(LocalConsoleTest, OtherControlBytesAreShownAsGlyphs) {
  LocalConsole screen;
  // CR, LF, BS and BEL are the bytes that act; 0x1A, which some systems take for an end of file,
  // must land in a cell as 26 and move the cursor on like a letter.
  screen.Write("\x01\x02\x1a");
  EXPECT_EQ(screen.At(1, 1).ch, 1);
  EXPECT_EQ(screen.At(3, 1).ch, 26);
  EXPECT_EQ(screen.CursorColumn(), 4);
}

TEST(LocalConsoleTest, CursorOutsideTheWindowIsIgnored) {
  LocalConsole screen;
  screen.SetWindow(1, 1, 80, 23);
  screen.SetCursor(5, 7);
  // Three ways to miss an 80x23 window: a row below it, a column past its right edge, and column
  // 0. A refused place must leave both coordinates alone, not just the bad one, hence 5 and 7 at
  // the end.
  screen.SetCursor(1, 25);
  screen.SetCursor(81, 1);
  screen.SetCursor(0, 1);
  EXPECT_EQ(screen.CursorColumn(), 5);
  EXPECT_EQ(screen.CursorRow(), 7);
}

TEST(LocalConsoleTest, ClearingUsesTheCurrentAttributeInsideTheWindow) {
  LocalConsole screen;
  screen.PutCells(1, 25, "status", 27);
  screen.SetWindow(1, 1, 80, 23);
  screen.Write("hello");
  screen.attribute = 0x1e;
  screen.SetCursor(3, 1);
  // Clears from the cursor's own cell to the window's edge, so column 3 is blanked while the 'e'
  // in column 2 keeps attribute 7. The cursor stays put, unlike with ClearWindow below, which
  // sends it to the top left.
  screen.ClearToEndOfLine();
  EXPECT_EQ(screen.At(2, 1), (Cell{'e', 7}));
  EXPECT_EQ(screen.At(3, 1), (Cell{' ', 0x1e}));
  EXPECT_EQ(screen.At(80, 1), (Cell{' ', 0x1e}));
  EXPECT_EQ(screen.CursorColumn(), 3);

  screen.attribute = 0x17;
  screen.ClearWindow();
  EXPECT_EQ(screen.At(40, 23), (Cell{' ', 0x17}));
  EXPECT_EQ(screen.At(1, 25), (Cell{'s', 27}));  // below the window
  EXPECT_EQ(screen.CursorColumn(), 1);
  EXPECT_EQ(screen.CursorRow(), 1);
}

TEST(LocalConsoleTest, PutCellsRunsOnPastColumnEightyAndStopsAtTheEnd) {
  LocalConsole screen;
  // Four cells from column 79 of row 24: 'a' and 'b' end that row, 'c' and 'd' begin row 25.
  screen.PutCells(79, 24, "abcd", 0x70);
  EXPECT_EQ(screen.At(80, 24), (Cell{'b', 0x70}));
  EXPECT_EQ(screen.At(1, 25), (Cell{'c', 0x70}));
  screen.PutCells(80, 25, "xyz", 7);  // nothing past the last cell
  EXPECT_EQ(screen.At(80, 25).ch, 'x');
  screen.PutCells(1, 0, "row zero", 7);  // row 0 writes nothing
  EXPECT_EQ(screen.At(1, 1).ch, ' ');
  EXPECT_EQ(screen.CursorColumn(), 1);  // the cursor never moves
}

TEST(LocalConsoleTest, ScrollKeepsCellsOutsideANarrowWindow) {
  LocalConsole screen;
  screen.PutCells(1, 1, "L", 7);
  screen.SetWindow(2, 1, 5, 2);
  // Columns 2 to 5 take "abcd" in row 1 and "efgh" in row 2; the 'h' fills the last row, so "efgh"
  // moves up and row 2 is blanked. The 'L' in column 1 must stay: a window narrower than the
  // screen cannot be scrolled by turning whole rows round, which would carry the 'L' away with its
  // row.
  screen.Write("abcdefgh");  // two rows of four, then a scroll
  EXPECT_EQ(screen.RowText(1).substr(0, 6), "Lefgh ");
  EXPECT_EQ(screen.RowText(2).substr(0, 6), "      ");
}

// A string may be written in runs for speed, but the result must not differ from single bytes. The
// cases aim at the places where a run has to be broken: the right edge, a scroll, a control byte.
TEST(LocalConsoleTest, WritingTextAtOnceIsWritingItByteByByte) {
  struct Case {
    const char* what;
    int left, top, right, bottom;  // the window
    int column, row;               // the cursor in it
    std::string text;
  } cases[] = {
      {"a short run", 1, 1, 80, 24, 1, 1, "Hello"},
      {"up to the right edge", 1, 1, 80, 24, 75, 3, "abcdef"},
      {"wrapping and scrolling", 1, 1, 80, 24, 70, 24, std::string(200, 'w')},
      {"control bytes between runs", 1, 1, 80, 24, 78, 2, "ab\bc\rde\a\nfg\n\n\bh"},
      {"a narrow window", 10, 5, 20, 8, 5, 4, std::string(60, 'n') + "\r\nx"},
      {"a window one column wide", 40, 2, 40, 4, 1, 1, "abcdef\bg"},
      {"glyphs of other control bytes", 1, 1, 80, 24, 1, 1, std::string("\x01\x1b\xff\x00z", 5)},
  };
  for (const Case& c : cases) {
    LocalConsole at_once, byte_by_byte;
    for (LocalConsole* screen : {&at_once, &byte_by_byte}) {
      // Dots in attribute 5 fill all 2000 cells first, so a cell wrongly written, or wrongly left
      // alone, differs in character or attribute from its neighbours.
      screen->PutCells(1, 1, std::string(2000, '.'), 5);
      screen->SetWindow(c.left, c.top, c.right, c.bottom);
      screen->SetCursor(c.column, c.row);
      screen->attribute = 0x1E;
    }
    at_once.Write(c.text);
    // The cast picks the single-byte overload and keeps 0xFF as 255 where char is signed.
    for (char ch : c.text) byte_by_byte.Write(static_cast<uint8_t>(ch));
    for (int row = 1; row <= kScreenRows; ++row) {
      for (int column = 1; column <= kScreenColumns; ++column)
        ASSERT_EQ(at_once.At(column, row), byte_by_byte.At(column, row))
            << c.what << " at " << column << "," << row;
    }
    EXPECT_EQ(at_once.ScreenColumn(), byte_by_byte.ScreenColumn()) << c.what;
    EXPECT_EQ(at_once.ScreenRow(), byte_by_byte.ScreenRow()) << c.what;
    EXPECT_EQ(at_once.bells(), byte_by_byte.bells()) << c.what;
    // The version has to match as well, so a run must count its changes just as the single bytes
    // do.
    EXPECT_EQ(at_once.version(), byte_by_byte.version()) << c.what;
  }
}

TEST(LocalConsoleTest, ScrollingAFullWidthWindowKeepsTheRowsAroundIt) {
  LocalConsole screen;
  for (int row = 1; row <= kScreenRows; ++row)
    screen.PutCells(1, row, std::string(80, static_cast<char>('A' + row - 1)), 7);
  screen.SetWindow(1, 3, 80, 5);
  screen.attribute = 0x1E;
  screen.SetCursor(1, 1);     // row 3 on the screen
  // The two line feeds reach row 5, the window's last; 'x' replaces the first 'E' there, and the
  // third line feed scrolls. Row 5 comes in blank with the current attribute, 0x1E.
  screen.Write("\n\nx\n");  // rows 4 and 5 move up to 3 and 4
  EXPECT_EQ(screen.RowText(2), std::string(80, 'B'));
  EXPECT_EQ(screen.RowText(3), std::string(80, 'D'));
  EXPECT_EQ(screen.RowText(4), "x" + std::string(79, 'E'));
  EXPECT_EQ(screen.RowText(5), std::string(80, ' '));
  EXPECT_EQ(screen.At(80, 5).attr, 0x1E);
  EXPECT_EQ(screen.RowText(6), std::string(80, 'F'));
}

TEST(LocalConsoleTest, LongScrollingKeepsEveryRowInItsPlaceOnTheScreen) {
  // A thousand scrolls of one window, then of another, with the cells
  // written straight in and read back through every way out.
  LocalConsole screen;
  screen.PutCells(1, 25, std::string(80, 'S'), 0x70);
  screen.SetWindow(1, 1, 80, 24);
  for (int line = 0; line < 1000; ++line) screen.Write("line " + std::to_string(line) + "\r\n");
  screen.SetWindow(1, 3, 80, 23);
  for (int line = 1000; line < 1500; ++line) screen.Write("line " + std::to_string(line) + "\r\n");
  screen.PutCells(79, 10, "abc", 7);  // runs on into screen row 11
  auto padded = [](std::string text) { return text + std::string(80 - text.size(), ' '); };
  EXPECT_EQ(screen.RowText(1), padded("line 977"));
  EXPECT_EQ(screen.RowText(2), padded("line 978"));
  EXPECT_EQ(screen.RowText(3), padded("line 1480"));
  EXPECT_EQ(screen.RowText(10).substr(0, 9), "line 1487");
  EXPECT_EQ(screen.RowText(10).substr(78), "ab");
  EXPECT_EQ(screen.RowText(11).substr(0, 9), "cine 1488");
  EXPECT_EQ(screen.RowText(22), padded("line 1499"));
  EXPECT_EQ(screen.RowText(23), padded(""));
  EXPECT_EQ(screen.RowText(24), padded(""));
  EXPECT_EQ(screen.RowText(25), std::string(80, 'S'));
  // The third way out: cells() must hand the rows over in screen order, whatever order they are
  // stored in, and agree with At cell by cell.
  const Cell* cells = screen.cells();
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column)
      ASSERT_EQ(cells[(row - 1) * kScreenColumns + column - 1], screen.At(column, row));
  }
}

TEST(LocalConsoleTest, RewritingTheSameCellsIsNoChange) {
  LocalConsole screen;
  screen.PutCells(65, 25, "0:00", 27);
  uint64_t version = screen.version();
  // Writing identical characters and attributes must leave the version alone, or a painter would
  // repaint a screen that looks the same.
  screen.PutCells(65, 25, "0:00", 27);
  EXPECT_EQ(screen.version(), version);
  screen.PutCells(65, 25, "0:16", 27);
  EXPECT_NE(screen.version(), version);
}

// Everything a reader can see of the model, read through a const view.
struct Seen {
  // A copy, since the pointer cells() gives is good only until the next change and two readings
  // are compared across changes.
  std::vector<Cell> cells;
  int column, row, left, top, right, bottom, bells;
  uint64_t version;
  bool behind, known;
  bool operator==(const Seen&) const = default;
};

Seen Look(const LocalConsole& screen) {
  const Cell* cells = screen.cells();
  return Seen{std::vector<Cell>(cells, cells + kScreenColumns * kScreenRows),
              screen.ScreenColumn(), screen.ScreenRow(), screen.window_left(),
              screen.window_top(), screen.window_right(), screen.window_bottom(),
              screen.bells(), screen.version(), screen.behind(), screen.cursor_known()};
}

// A drawing put off in a test: what the wait's drawing does to the model.
const std::function<void(LocalConsole&)> kDrawing = [](LocalConsole& screen) {
  // Names its own attribute, moves the cursor and rings a bell, so a drawing made too early would
  // show in the cells, the version or the bells.
  screen.Write("a drawing\r\n\n\a", 0x1E);
  // Overwrites the saved place, so that a restore after the drawing depends on what the drawing
  // did.
  screen.SaveCursor();
  screen.SetCursor(20, 4);
};

TEST(LocalConsoleBehindTest, AReadChangesNothingAndNeverDraws) {
  LocalConsole screen;
  screen.Write("before");
  Seen before = Look(screen);
  EXPECT_EQ(Look(screen), before);

  screen.FallBehind(PutOffDrawing{});
  // Both changes are kept, not made: the text will go wherever the drawing leaves the cursor, and
  // even PutCells, which ignores the cursor, waits its turn.
  screen.Write("after");
  screen.PutCells(1, 25, "status", 0x1B);
  Seen behind = Look(screen);
  EXPECT_TRUE(behind.behind);
  EXPECT_EQ(behind.cells, before.cells) << "the cells as last drawn";
  EXPECT_EQ(behind.version, before.version);
  EXPECT_EQ(screen.RowText(1).substr(0, 12), "before      ");
  EXPECT_EQ(Look(screen), behind) << "a second reading, the same";

  int drawn = 0;
  screen.CatchUp([&](PutOffDrawing&) {
    ++drawn;
    // Draws on the very model that is catching up, so writes made in here must take effect at once
    // instead of being kept again.
    kDrawing(screen);
  });
  EXPECT_EQ(drawn, 1);
  EXPECT_FALSE(screen.behind());
  EXPECT_EQ(screen.RowText(1).substr(0, 15), "beforea drawing");
  // The drawing left the cursor at column 20 of row 4, so the kept text starts at index 19 of that
  // row.
  EXPECT_EQ(screen.RowText(4).substr(19, 5), "after");
  EXPECT_EQ(screen.RowText(25).substr(0, 6), "status");
  EXPECT_EQ(screen.bells(), 1);
  screen.CatchUp([&](PutOffDrawing&) { ++drawn; });
  EXPECT_EQ(drawn, 1) << "nothing is left to draw";
}

// While a drawing is put off the window and, where something placed it
// after the drawing, the cursor read as they will stand once caught up.
TEST(LocalConsoleBehindTest, TheCursorReadsWhereTheWaitWillLeaveItWhereThatIsKnown) {
  const std::string wide(100, 'w');
  struct Case {
    const char* what;
    std::function<void(LocalConsole&)> after;  // the changes after the drawing
    bool known;
  } cases[] = {
      {"nothing placed", [](LocalConsole& s) { s.Write("x"); }, false},
      {"a clear, then text to the edge and round",
       [&](LocalConsole& s) {
         s.ClearWindow();
         // From the top left, 100 characters fill row 1 and 20 cells of row 2; CR LF leads to row
         // 3, "next" to column 5, and two BS back to column 3.
         s.Write(wide + "\r\nnext\b\b");
       },
       true},
      {"a place in the window, then a scroll at its foot",
       [](LocalConsole& s) {
         s.SetCursor(78, 25);
         // 'c' fills column 80 of the last row and scrolls, so 'd' lands in column 1 of row 25;
         // the cursor must be followed through scrolls without any cells being moved yet.
         s.Write("abcd\n\n");
       },
       true},
      {"a place outside the window",
       [](LocalConsole& s) {
         // The new window alone makes the cursor known, at 1,1. Row 24 lies outside it and is
         // ignored, and the step then gives column 4 with row -1 clamped to 1.
         s.SetWindow(1, 1, 80, 20);
         s.SetCursor(5, 24);
         s.StepCursor(3, -2);
       },
       true},
      {"a new window", [](LocalConsole& s) { s.SetWindow(10, 5, 30, 9); }, true},
      {"a step from a known place",
       [](LocalConsole& s) {
         s.ClearWindow();
         // Column 201 is clamped to 80, and row 8 is inside the window, so the place stays known.
         s.StepCursor(200, 7);
       },
       true},
      {"a step from an unknown place", [](LocalConsole& s) { s.StepCursor(2, 2); }, false},
      {"a place saved and restored after a clear",
       [](LocalConsole& s) {
         s.ClearWindow();
         s.SetCursor(7, 8);
         s.SaveCursor();
         s.Write("moved on");
         s.RestoreCursor();
       },
       true},
      {"a place the drawing saved, restored",
       [](LocalConsole& s) {
         // The clear makes the cursor known, but the restore loses it again: the place it goes
         // back to was saved by the drawing, which has not run yet.
         s.ClearWindow();
         s.RestoreCursor();
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LocalConsole screen;
    screen.SetCursor(3, 3);
    screen.FallBehind(PutOffDrawing{});
    c.after(screen);
    EXPECT_EQ(screen.cursor_known(), c.known);
    // Read while still behind; the same reads after CatchUp must give these values.
    int column = screen.ScreenColumn(), row = screen.ScreenRow();
    int left = screen.window_left(), top = screen.window_top();
    int right = screen.window_right(), bottom = screen.window_bottom();
    screen.CatchUp([&](PutOffDrawing&) { kDrawing(screen); });
    EXPECT_EQ(screen.window_left(), left);
    EXPECT_EQ(screen.window_top(), top);
    EXPECT_EQ(screen.window_right(), right);
    EXPECT_EQ(screen.window_bottom(), bottom);
    // The window is compared in every case, the cursor only where it was promised: elsewhere the
    // value read beforehand is no forecast.
    if (c.known) {
      EXPECT_EQ(screen.ScreenColumn(), column);
      EXPECT_EQ(screen.ScreenRow(), row);
    }
  }
}

TEST(LocalConsoleBehindTest, DrawingsPutOffTakeTheirTurnsAmongTheChangesKept) {
  LocalConsole screen;
  std::vector<std::string> names;
  PutOffDrawing first, second;
  first.name = "FIRST";
  second.name = "SECOND";
  screen.FallBehind(std::move(first));
  screen.Write("one ", 0x0A);
  // Already behind, so this drawing queues after "one ". The finished row shows the order: "FIRST
  // " in columns 1 to 6, "one " from 7, "SECOND " from 11 and "two" from 18.
  screen.FallBehind(std::move(second));
  screen.Write("two", 0x0C);
  screen.CatchUp([&](PutOffDrawing& drawing) {
    names.push_back(drawing.name);
    screen.Write(drawing.name + " ", 0x07);
  });
  EXPECT_EQ(names, (std::vector<std::string>{"FIRST", "SECOND"}));
  EXPECT_EQ(screen.RowText(1).substr(0, 21), "FIRST one SECOND two ");
  EXPECT_EQ(screen.At(7, 1).attr, 0x0A);
  EXPECT_EQ(screen.At(18, 1).attr, 0x0C);
  EXPECT_EQ(screen.attribute, 7) << "the current attribute is no drawing's";
}

TEST(LocalConsoleTest, ShowPaintsWhatChangedAndRingsTheNewBells) {
  struct Console : ConsoleDevice {
    bool HasColours() override { return true; }
    void SetRemote(bool) override {}
    // Keeps only the cursor's place from each paint; the size of the list tells how many paints
    // there were.
    void Paint(const Cell*, int column, int row) override { paints.push_back({column, row}); }
    bool Visible() override { return true; }
    void Bell() override { ++bells; }
    bool KeyPending() override { return false; }
    uint8_t ReadKey() override { return 0; }
    bool KeysEnded() override { return false; }
    void Report(std::string_view) override {}
    void Restore() override {}
    std::vector<std::pair<int, int>> paints;
    int bells = 0;
  } console;
  LocalConsole screen;
  // A new screen is painted even though nothing was written: the version last shown starts at a
  // value the model's count of 0 does not match.
  screen.Show(console);
  screen.Show(console);
  EXPECT_EQ(console.paints.size(), 1u) << "an unchanged screen is painted once";
  screen.Write("ab\a\a");
  screen.Show(console);
  EXPECT_EQ(console.paints.back(), (std::pair<int, int>{3, 1}));
  EXPECT_EQ(console.bells, 2);
  // Bells already sounded must not ring again, and with no change since, no third paint is made.
  screen.Show(console);
  EXPECT_EQ(console.bells, 2);
  EXPECT_EQ(console.paints.size(), 2u);
}

}  // namespace
}  // namespace zorpy
