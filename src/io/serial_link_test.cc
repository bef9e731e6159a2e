/*
 * Checks what OpenLink and FlushOutput do to the line, the screen and the clock, with a caller, in
 * local mode and before the link is open. SetUp leaves a caller at 2400 but no open link, so a
 * test chooses its case by changing the host or the rate before it calls OpenLink. The fake host
 * records line events, sent bytes, sleeps and painted screens, which the tests compare afterwards.
 */
#include "io/serial_link.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "io/console_output.h"
#include "io/door_init.h"
#include "io/open_link.h"
#include "io/text.h"
#include "testing/test_run.h"

namespace zorpy {
namespace {

struct SerialLinkTest : ::testing::Test, TestRun {
  void SetUp() override {
    DoorInit(io);
    io.info.CallerName = "Jane Doe";
    io.info.BaudRate = 2400;
    // Keeps the painted screens, since the driver message on row 25 is gone once the status line
    // is drawn over it.
    host.console.keep_screens = true;
  }
  // Row 25 of every screen painted so far.
  std::vector<std::string> PaintedStatusRows() {
    std::vector<std::string> rows;
    for (size_t i = 0; i < host.console.screens.size(); ++i)
      rows.push_back(host.console.ScreenRowText(i, 25));
    return rows;
  }

};

TEST_F(SerialLinkTest, WakingTheLineShowsTheDriverDuringAOneSecondPause) {
  OpenLink(io, 25);
  EXPECT_EQ(host.line.events, std::vector<std::string>{"init"});
  EXPECT_EQ(host.clock.sleeps(), std::vector<int>{1000});
  EXPECT_EQ(io.state.DriverName, "fake line");
  EXPECT_EQ(io.state.LastError, kOk);
  ASSERT_FALSE(host.console.screens.empty());
  EXPECT_EQ(PaintedStatusRows().front(), PadRight(" Driver: fake line", 80));
  // Cells are stored row by row from 0, so row 25 begins at 24 * 80 = 1920 and its column 80 is
  // cell 1999.
  for (int column = 1; column <= 80; ++column)
    EXPECT_EQ(host.console.screens.front()[24 * 80 + column - 1].attr, 27) << column;
  // Then the status line takes the row back.
  EXPECT_EQ(io.screen.RowText(25).substr(1, 8), "Jane Doe");
  EXPECT_EQ(io.screen.RowText(25).substr(49, 4), "2400");
  EXPECT_FALSE(io.settings.LocalBell);
  EXPECT_EQ(host.line.sent, "") << "the messages are the sysop's alone";
}

TEST_F(SerialLinkTest, ALineThatDoesNotAnswerLeavesLastError2AndTheDoorGoesOn) {
  host.line.answers = false;
  OpenLink(io, 25);
  EXPECT_EQ(io.state.LastError, kNoDriver);
  EXPECT_EQ(io.state.DriverName, "");
  EXPECT_EQ(host.clock.sleeps(), std::vector<int>{1000});
  ASSERT_FALSE(host.console.screens.empty());
  EXPECT_EQ(PaintedStatusRows().front(),
            PadRight(" Initializing Fossil Communications Driver... ", 80));
  // A missing driver does not turn the door to local mode: the line still counts as a caller's and
  // Say reaches it.
  EXPECT_TRUE(io.line.OnLine());
  Say(io, "still sent");
  EXPECT_EQ(host.line.sent, "still sent");
}

TEST_F(SerialLinkTest, TheDriverNameKeepsEightyCharactersUpToItsNul) {
  // The second identity gives its length, 15, because a plain literal would end at the NUL and
  // leave out the junk the test needs.
  struct Case {
    std::string identity;
    std::string name;
  } cases[] = {
      {std::string(100, 'x'), std::string(80, 'x')},
      {std::string("POSIX line\0junk", 15), "POSIX line"},
      {"", ""},
  };
  for (const Case& c : cases) {
    FakeHost fresh;
    Layer layer(fresh.env());
    DoorInit(layer);
    layer.info.BaudRate = 2400;
    fresh.line.identity = c.identity;
    OpenLink(layer, 25);
    EXPECT_EQ(layer.state.DriverName, c.name);
  }
}

TEST_F(SerialLinkTest, WithoutAStatusRowNoMessageShowsButThePauseStays) {
  OpenLink(io, 0);
  EXPECT_EQ(host.clock.sleeps(), std::vector<int>{1000});
  for (const std::string& row : PaintedStatusRows()) EXPECT_EQ(row, std::string(80, ' '));
  EXPECT_EQ(io.state.DriverName, "fake line");
}

TEST_F(SerialLinkTest, ThePortOperationsReachTheLine) {
  OpenLink(io, 25);
  Say(io, "Bye..");
  // Counted after Say, so that only what FlushOutput adds can make the number grow.
  int write_outs = host.line.write_outs;
  FlushOutput(io);
  EXPECT_GT(host.line.write_outs, write_outs) << "written out before the drain";
  io.line.SetDtr(false);
  io.line.SetDtr(true);
  EXPECT_EQ(host.line.events,
            (std::vector<std::string>{"init", "drain", "dtr 0", "dtr 1"}));
}

TEST_F(SerialLinkTest, LocalModeAndAClosedLinkNeverTouchTheLine) {
  // Before OpenLink, with a caller in the drop file.
  io.line.SetDtr(false);
  FlushOutput(io);
  EXPECT_EQ(io.state.LastError, kNotOpen);

  // Rate 0 makes the next OpenLink a local one: no driver to wake, so no init event and no pause.
  io.info.BaudRate = 0;
  OpenLink(io, 25);
  io.line.SetDtr(false);
  FlushOutput(io);
  Say(io, "local");
  EXPECT_TRUE(host.line.events.empty());
  EXPECT_EQ(host.line.status_calls, 0);
  EXPECT_EQ(host.line.sent, "");
  EXPECT_TRUE(host.clock.sleeps().empty());
  EXPECT_TRUE(io.settings.LocalBell);
  EXPECT_TRUE(io.state.LayerReady);
}

}  // namespace
}  // namespace zorpy
