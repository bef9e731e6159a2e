/*
 * Checks the status line cell by cell: the text and colour of its fields, the text window beside
 * it, and where the cursor and earlier text end up. Tests set the config or the cursor first and
 * then open the link, which draws the line; later redraws come from DrawStatusLine or from the
 * ready check of an output call. Rows and columns count from 1, while positions in a row's text
 * count from 0.
 */
#include "io/status_line.h"

#include <gtest/gtest.h>

#include <string>

#include "io/console_output.h"
#include "io/door_init.h"
#include "io/key_input.h"
#include "io/open_link.h"
#include "testing/test_run.h"

namespace zorpy {
namespace {

struct StatusLineTest : ::testing::Test, TestRun {
  void SetUp() override { DoorInit(io, config); }
  // The row's text from `column` on, `width` characters.
  std::string Text(int row, int column, int width) {
    return io.screen.RowText(row).substr(static_cast<size_t>(column - 1),
                                         static_cast<size_t>(width));
  }
  // The columns from `first` to `last` that do not have `attr`, as text.
  std::string OtherAttr(int row, int first, int last, uint8_t attr) {
    // Empty when the whole range matches; otherwise a failed test prints the columns that differ,
    // such as "24 25 ".
    std::string off;
    for (int column = first; column <= last; ++column)
      if (io.screen.At(column, row).attr != attr) off += std::to_string(column) + " ";
    return off;
  }

};

TEST_F(StatusLineTest, EachFieldHasItsColumnsAndColour) {
  struct Case {
    std::string name;
    int32_t rate;
    uint8_t emulation;
    uint8_t multitasker;
    std::string shown_name;  // 22 columns from column 2
    std::string rate_text;   // columns 48 to 53
    std::string terminal;    // columns 55 to 58
    std::string system;      // columns 44 to 47
  } cases[] = {
      {"Jane Doe", 0, 1, 0, "Jane Doe" + std::string(14, ' '), " Local", "Ansi", "    "},
      {"Bartholomew Fitzwilliam-Smythe", 2400, 0, 1, "Bartholomew Fitzwilli ", "  2400",
       "Mono", "  DV"},
      {"Al", 14400, 2, 2, "Al" + std::string(20, ' '), " 14400", "Avt0", "OS/2"},
      {"Exactly Twenty-One Ch", 115200, 3, 3, "Exactly Twenty-One Ch ", "115200", "    ",
       " Win"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestRun layer_run;
    Layer& layer = layer_run.io;
    DoorInit(layer, layer_run.config);
    layer_run.config.info.CallerName = c.name;
    layer_run.config.info.Emulation = c.emulation;
    layer_run.config.settings.Multitasker = c.multitasker;
    layer_run.config.info.BaudRate = c.rate;
    OpenLink(layer, layer_run.config, 25);
    std::string row = layer.screen.RowText(25);
    EXPECT_EQ(row.substr(0, 1), " ");
    EXPECT_EQ(row.substr(1, 22), c.shown_name);
    EXPECT_EQ(row.substr(43, 4), c.system);
    EXPECT_EQ(row.substr(47, 6), c.rate_text);
    EXPECT_EQ(row.substr(54, 4), c.terminal);
    EXPECT_EQ(row.substr(60, 13), "KP:      TL: ");
    EXPECT_EQ(row.substr(73), std::string(7, ' '));

    auto attr = [&](int column) { return layer.screen.At(column, 25).attr; };
    EXPECT_EQ(attr(1), 27);
    // Only the name's own characters get 30: "Al" colours columns 2 and 3, while a name cut at 21
    // characters colours all of columns 2 to 22.
    for (int column = 2; column <= 22; ++column)
      EXPECT_EQ(attr(column), column - 2 < static_cast<int>(c.name.size()) ? 30 : 27)
          << column;
    for (int column : {44, 47, 61, 73}) EXPECT_EQ(attr(column), 25) << column;
    for (int column : {55, 58})  // an unknown terminal leaves the bar's colour
      EXPECT_EQ(attr(column), c.emulation <= 2 ? 25 : 27) << column;
    // The first coloured column: "Local" fills 49 to 53, 14400 starts at 54 - 5 = 49 and 115200 at
    // 48.
    int rate_from = c.rate == 0 ? 49 : 54 - static_cast<int>(std::to_string(c.rate).size());
    for (int column = 48; column <= 53; ++column)
      EXPECT_EQ(attr(column), column < rate_from ? 27 : 25) << column;
    // Columns outside the fields keep the bar's colour; a field one cell too wide would show here.
    for (int column : {43, 54, 59, 60, 74, 80}) EXPECT_EQ(attr(column), 27) << column;
  }
}

TEST_F(StatusLineTest, AMonoDisplayDrawsEveryPartIn112) {
  host.console.has_colours = false;
  // Run again because SetUp already called DoorInit before has_colours was cleared.
  DoorInit(io, config);
  config.info.CallerName = "Jane Doe";
  Open({.rate = 0});
  PollKey(io);  // the key wait writes the idle time and the time left
  EXPECT_EQ(Text(25, 61, 19), "KP: 0:00 TL: 60:00 ");
  EXPECT_EQ(OtherAttr(25, 1, 80, 112), "");
}

TEST_F(StatusLineTest, StatusRowZeroDrawsNothingAndLeavesTheWholeScreen) {
  config.info.CallerName = "Jane Doe";
  Open({.rate = 0, .status_row = 0});
  PollKey(io);
  for (int row = 1; row <= 25; ++row) {
    EXPECT_EQ(io.screen.RowText(row), std::string(80, ' ')) << row;
    EXPECT_EQ(OtherAttr(row, 1, 80, 7), "") << row;
  }
  EXPECT_EQ(io.state.DrawnStatusRow, 0);
  EXPECT_EQ(io.screen.window_top(), 1);
  EXPECT_EQ(io.screen.window_bottom(), 25);
}

TEST_F(StatusLineTest, ACursorOnRow25ScrollsTheTextUpTwoLinesAboveTheWindow) {
  for (int row = 1; row <= 25; ++row) {
    io.screen.Write("Line " + std::to_string(row));
    if (row < 25) io.screen.Write("\r\n");
  }
  ASSERT_EQ(io.screen.CursorRow(), 25);
  ASSERT_EQ(io.screen.CursorColumn(), 8);
  Open({.rate = 0});
  EXPECT_EQ(Text(1, 1, 7), "Line 3 ");
  EXPECT_EQ(Text(23, 1, 7), "Line 25");
  EXPECT_EQ(io.screen.RowText(24), std::string(80, ' '));
  EXPECT_EQ(Text(25, 49, 5), "Local");
  EXPECT_EQ(io.screen.window_top(), 1);
  EXPECT_EQ(io.screen.window_bottom(), 23);
  EXPECT_EQ(io.screen.CursorRow(), 23);
  EXPECT_EQ(io.screen.CursorColumn(), 8);
  SayLine(io, "");
  Say(io, "next");
  EXPECT_EQ(Text(23, 1, 4), "next") << "the text scrolls inside rows 1 to 23";
  EXPECT_EQ(Text(22, 1, 7), "Line 25");
}

TEST_F(StatusLineTest, ACursorAboveTheStatusRowsStaysWithoutAScroll) {
  // Row 23 is the last row of the window to come, so it is the lowest place that needs no scroll.
  io.screen.SetCursor(5, 23);
  io.screen.Write("x");
  Open({.rate = 0});
  EXPECT_EQ(Text(23, 5, 1), "x");
  EXPECT_EQ(io.screen.CursorRow(), 23);
  EXPECT_EQ(io.screen.CursorColumn(), 6);
}

TEST_F(StatusLineTest, ATopStatusRowPutsTheWindowTwoRowsBelowIt) {
  // The cursor's row counts within the window: row 2 stays row 2, which is screen row 8 once the
  // window starts at row 7.
  io.screen.SetCursor(10, 2);
  Open({.rate = 0, .status_row = 5});
  EXPECT_EQ(Text(5, 49, 5), "Local");
  EXPECT_EQ(io.screen.window_top(), 7);
  EXPECT_EQ(io.screen.window_bottom(), 25);
  EXPECT_EQ(io.screen.ScreenRow(), 8) << "the place taken in the new window";
  EXPECT_EQ(io.screen.ScreenColumn(), 10);

  // Row 0 first gives back the whole screen, so that the cursor can be put on row 25.
  config.settings.StatusRow = 0;
  DrawStatusLine(io);
  io.screen.SetCursor(10, 25);
  config.settings.StatusRow = 4;
  DrawStatusLine(io);
  // Rows 6 to 25 make a window of 20 rows, which has no row 25 for the cursor.
  EXPECT_EQ(io.screen.window_top(), 6);
  EXPECT_EQ(io.screen.ScreenRow(), 6) << "outside the new window: its top left";
  EXPECT_EQ(io.screen.ScreenColumn(), 1);
}

TEST_F(StatusLineTest, AMovedStatusRowIsRedrawnAndItsOldRowBlanked) {
  config.info.CallerName = "Jane Doe";
  Open({.rate = 0});
  config.settings.StatusRow = 3;
  Say(io, "");  // every operation's ready check redraws a moved line
  EXPECT_EQ(io.state.DrawnStatusRow, 3);
  EXPECT_EQ(Text(3, 2, 8), "Jane Doe");
  EXPECT_EQ(io.screen.RowText(25), std::string(80, ' '));
  EXPECT_EQ(OtherAttr(25, 1, 80, 7), "");
  EXPECT_EQ(io.screen.window_top(), 5);
}

TEST_F(StatusLineTest, TheCallerNeverGetsTheStatusLine) {
  config.info.CallerName = "Jane Doe";
  // A rate of 2400 puts a caller on the line, so any part of the status line sent out would land
  // in host.line.sent.
  Open({.rate = 2400, .forget_sent = false});
  PollKey(io);
  EXPECT_EQ(Text(25, 2, 8), "Jane Doe");
  EXPECT_EQ(host.line.sent, "");
}

}  // namespace
}  // namespace zorpy
