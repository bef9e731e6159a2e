#include "io/open_link.h"

#include <gtest/gtest.h>

#include "io/door_init.h"
#include "testing/test_run.h"

namespace zorpy {
namespace {

struct OpenLinkTest : ::testing::Test, TestRun {
  void SetUp() override { DoorInit(io); }

};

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
      FakeHost fresh;
      Layer layer(fresh.env());
      DoorInit(layer);
      layer.info.ComPort = c.port;
      layer.info.TimeLeft = c.time_left;
      layer.info.BaudRate = rate;
      OpenLink(layer, 25);
      EXPECT_EQ(layer.info.ComPort, c.opened_port) << rate;
      EXPECT_EQ(layer.info.TimeLeft, c.opened_time_left) << rate;
    }
  }
}

TEST_F(OpenLinkTest, TheGuardsClockStartsAfterTheLineIsAwake) {
  host.clock.Advance(5000);
  io.state.IdleSeconds = 99;
  io.info.BaudRate = 2400;
  OpenLink(io, 25);
  EXPECT_EQ(io.state.LastClock, 6);  // after the one-second wake-up
  EXPECT_EQ(io.state.IdleSeconds, 0);
  EXPECT_TRUE(io.state.Running);
  EXPECT_TRUE(io.state.LayerReady);
  EXPECT_EQ(io.settings.StatusRow, 25);
}

TEST_F(OpenLinkTest, OpenLinkLeavesLastErrorAndReadyCheckResetsIt) {
  EXPECT_FALSE(ReadyCheck(io));
  EXPECT_EQ(io.state.LastError, kNotOpen);
  io.state.LastError = kWrongEmulation;
  OpenLink(io, 25);
  EXPECT_EQ(io.state.LastError, kWrongEmulation);
  EXPECT_TRUE(ReadyCheck(io));
  EXPECT_EQ(io.state.LastError, kOk);
}

}  // namespace
}  // namespace zorpy
