/*
 * Checks what OpenLink leaves behind on a fake host whose clock, line and console record what is
 * done to them. The OpenLinkTest cases look at the values it settles: port, time left, guards'
 * clock and LastError. The WakeLineTest cases put a caller on the line with a BaudRate of 2400 and
 * follow the remote step through the line's events, the sleeps and the painted screens. A rate of
 * 0 means local mode, where that step must not run at all.
 */
#include "io/open_link.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "io/console_output.h"
#include "io/door_init.h"
#include "io/ready_check.h"
#include "io/text.h"
#include "io/wait.h"
#include "testing/test_run.h"

namespace zorpy {
namespace {

struct OpenLinkTest : ::testing::Test, TestRun {
  // Stops short of OpenLink, so that each test can change the configuration, clock or guards
  // first.
  void SetUp() override { DoorInit(io, config); }

};

// Only the upper end of the time is capped: 60000 becomes 59999, while -5 stays -5. Ports below 1
// become 1. Both rates are tried because the cap is applied after the remote step, which rate 0
// skips.
TEST_F(OpenLinkTest, ThePortAndTheTimeLeftAreBroughtIntoRange) {
  struct Case {
    int32_t port, opened_port;
    int32_t time_left, opened_time_left;
  } cases[] = {
      {0, 1, 60000, 59999},
      {-3, 1, 59999, 59999},
      {2, 2, -5, -5},
      {1, 1, 0, 0},
  };
  for (const Case& c : cases) {
    for (int32_t rate : {0, 2400}) {
      TestRun layer_run;
      Layer& layer = layer_run.io;
      DoorInit(layer, layer_run.config);
      layer_run.config.info.ComPort = c.port;
      layer_run.config.info.TimeLeft = c.time_left;
      layer_run.config.info.BaudRate = rate;
      OpenLink(layer, layer_run.config, 25);
      EXPECT_EQ(layer.info.ComPort, c.opened_port) << rate;
      EXPECT_EQ(layer.guards.TimeLeft, c.opened_time_left) << rate;
    }
  }
}

TEST_F(OpenLinkTest, TheGuardsClockStartsAfterTheLineIsAwake) {
  host.clock.Advance(5000);
  io.guards.IdleSeconds = 99;
  config.info.BaudRate = 2400;
  OpenLink(io, config, 25);
  // The clock stood at 5 s and the wake-up pause adds 1. A reading taken before the pause would
  // give 5 and charge that second to the caller.
  EXPECT_EQ(io.guards.LastClock, 6);  // after the one-second wake-up
  EXPECT_EQ(io.guards.IdleSeconds, 0);
  EXPECT_TRUE(io.state.Running);
  EXPECT_TRUE(io.state.LayerReady);
  EXPECT_EQ(io.settings.StatusRow, 25);
}

// OpenLink writes LastError only when the line fails to answer, so an older code survives it until
// the next ReadyCheck.
TEST_F(OpenLinkTest, OpenLinkLeavesLastErrorAndReadyCheckResetsIt) {
  EXPECT_FALSE(ReadyCheck(io));
  EXPECT_EQ(io.state.LastError, kNotOpen);
  io.state.LastError = kWrongEmulation;
  OpenLink(io, config, 25);
  EXPECT_EQ(io.state.LastError, kWrongEmulation);
  EXPECT_TRUE(ReadyCheck(io));
  EXPECT_EQ(io.state.LastError, kOk);
}


// OpenLink's remote step: the caller's line woken, the driver shown.
struct WakeLineTest : ::testing::Test, TestRun {
  void SetUp() override {
    DoorInit(io, config);
    config.info.CallerName = "Jane Doe";
    config.info.BaudRate = 2400;
    // PaintedStatusRows needs every painted screen kept, not just the latest.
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

TEST_F(WakeLineTest, WakingTheLineShowsTheDriverDuringAOneSecondPause) {
  OpenLink(io, config, 25);
  EXPECT_EQ(host.line.events, std::vector<std::string>{"init"});
  EXPECT_EQ(host.clock.sleeps(), std::vector<int>{1000});
  EXPECT_EQ(io.settings.DriverName, "fake line");
  EXPECT_EQ(io.state.LastError, kOk);
  ASSERT_FALSE(host.console.screens.empty());
  // The first screen painted already names the driver, because that text replaces the
  // "Initializing" message in the model before the pause.
  EXPECT_EQ(PaintedStatusRows().front(), PadRight(" Driver: fake line", 80));
  // Row 25 begins at cell 24 * 80 = 1920. The attribute 27 is StatusBarColor's default and must
  // cover the padding too.
  for (int column = 1; column <= 80; ++column)
    EXPECT_EQ(host.console.screens.front()[24 * 80 + column - 1].attr, 27) << column;
  // Then the status line takes the row back.
  EXPECT_EQ(io.screen.RowText(25).substr(1, 8), "Jane Doe");
  EXPECT_EQ(io.screen.RowText(25).substr(49, 4), "2400");
  EXPECT_FALSE(io.settings.LocalBell);
  EXPECT_EQ(host.line.sent, "") << "the messages are the sysop's alone";
}

// With no identity to show, the first message stays on the row during the pause. The line still
// counts as online, so output goes on reaching it.
TEST_F(WakeLineTest, ALineThatDoesNotAnswerLeavesLastError2AndTheDoorGoesOn) {
  host.line.answers = false;
  OpenLink(io, config, 25);
  EXPECT_EQ(io.state.LastError, kNoDriver);
  EXPECT_EQ(io.settings.DriverName, "");
  EXPECT_EQ(host.clock.sleeps(), std::vector<int>{1000});
  ASSERT_FALSE(host.console.screens.empty());
  EXPECT_EQ(PaintedStatusRows().front(),
            PadRight(" Initializing Fossil Communications Driver... ", 80));
  EXPECT_TRUE(io.line.OnLine());
  Say(io, "still sent");
  EXPECT_EQ(host.line.sent, "still sent");
}

// The length 15 keeps the NUL and "junk" inside the string: 10 + 1 + 4 bytes. Each case opens a
// fresh run, so no name is carried over from the one before.
TEST_F(WakeLineTest, TheDriverNameKeepsEightyCharactersUpToItsNul) {
  struct Case {
    std::string identity;
    std::string name;
  } cases[] = {
      {std::string(100, 'x'), std::string(80, 'x')},
      {std::string("POSIX line\0junk", 15), "POSIX line"},
      {"", ""},
  };
  for (const Case& c : cases) {
    TestRun layer_run;
    FakeHost& fresh = layer_run.host;
    Layer& layer = layer_run.io;
    DoorInit(layer, layer_run.config);
    layer_run.config.info.BaudRate = 2400;
    fresh.line.identity = c.identity;
    OpenLink(layer, layer_run.config, 25);
    EXPECT_EQ(layer.settings.DriverName, c.name);
  }
}

TEST_F(WakeLineTest, WithoutAStatusRowNoMessageShowsButThePauseStays) {
  OpenLink(io, config, 0);
  EXPECT_EQ(host.clock.sleeps(), std::vector<int>{1000});
  for (const std::string& row : PaintedStatusRows()) EXPECT_EQ(row, std::string(80, ' '));
  EXPECT_EQ(io.settings.DriverName, "fake line");
}

TEST_F(WakeLineTest, ThePortOperationsReachTheLine) {
  OpenLink(io, config, 25);
  Say(io, "Bye..");
  // Counted after Say, so that only what FlushOutput writes out can raise it.
  int write_outs = host.line.write_outs;
  FlushOutput(io);
  EXPECT_GT(host.line.write_outs, write_outs) << "written out before the drain";
  io.line.SetDtr(false);
  io.line.SetDtr(true);
  EXPECT_EQ(host.line.events,
            (std::vector<std::string>{"init", "drain", "dtr 0", "dtr 1"}));
}

// Two separate reasons for silence: first a caller is set but the layer is not open, then the
// layer is open but the rate is 0.
TEST_F(WakeLineTest, LocalModeAndAClosedLinkNeverTouchTheLine) {
  // Before OpenLink, with a caller in the drop file.
  io.line.SetDtr(false);
  FlushOutput(io);
  EXPECT_EQ(io.state.LastError, kNotOpen);

  config.info.BaudRate = 0;
  OpenLink(io, config, 25);
  io.line.SetDtr(false);
  FlushOutput(io);
  Say(io, "local");
  EXPECT_TRUE(host.line.events.empty());
  EXPECT_EQ(host.line.status_calls, 0);
  EXPECT_EQ(host.line.sent, "");
  EXPECT_TRUE(host.clock.sleeps().empty());
  // Only the remote step turns the bell off.
  EXPECT_TRUE(io.settings.LocalBell);
  EXPECT_TRUE(io.state.LayerReady);
}

}  // namespace
}  // namespace zorpy
