#include "io/key_input.h"

#include <gtest/gtest.h>

#include "io/open_link.h"
#include "testing/test_run.h"

namespace zorpy {
namespace {

struct KeyInputTest : ::testing::Test, TestRun {
  void Open(int32_t rate) {
    io.info.BaudRate = rate;
    io.info.TimeLeft = 3600;
    OpenLink(io, 0);
  }

};

TEST_F(KeyInputTest, ALocalExtendedKeyArrivesAsItsScanCode) {
  Open(0);
  host.console.Type(std::string("\0H\0;", 4));
  EXPECT_EQ(GetKey(io), 'H');  // Up
  EXPECT_EQ(GetKey(io), ';');  // F1
}

TEST_F(KeyInputTest, LocalModeReadsOnlyTheKeyboardAndNeverTouchesTheLine) {
  Open(0);
  host.line.Send("r");
  host.console.Type("k");
  EXPECT_EQ(GetKey(io), 'k');
  PurgeInput(io);
  EXPECT_EQ(host.line.status_calls, 0);
  EXPECT_TRUE(host.line.events.empty());
}

TEST_F(KeyInputTest, TheCallersBytesAreKeysAndAZeroByteIsSkipped) {
  Open(2400);
  host.line.Send(std::string("\0x", 2));
  EXPECT_EQ(GetKey(io), 'x');
  EXPECT_EQ(io.state.IdleSeconds, 0);
}

TEST_F(KeyInputTest, TheWaitSleepsUntilTheKeyComesWithoutSpinning) {
  Open(2400);
  host.line.SendAt(7500, "z");
  EXPECT_EQ(GetKey(io), 'z');
  EXPECT_EQ(host.clock.now_ms(), 7500);
  // One wait per whole second of the guards' clock, and the last one ends at
  // the key. The clock started after the line's one-second wake-up.
  EXPECT_LE(host.clock.waits(), 8);
  EXPECT_EQ(io.info.TimeLeft, 3600 - 6);
}

TEST_F(KeyInputTest, PollKeyMakesOnePassAndClearsTheIdleCount) {
  Open(0);
  io.settings.TimeSlicing = false;
  io.state.IdleSeconds = 42;
  EXPECT_EQ(PollKey(io), 0);
  EXPECT_EQ(io.state.IdleSeconds, 0);
  EXPECT_TRUE(io.settings.WaitForKey);
  host.console.Type("a");
  EXPECT_EQ(PollKey(io), 'a');
}

TEST_F(KeyInputTest, PurgeDropsWhatWasTypedAheadOnBothSides) {
  Open(2400);
  host.console.Type("abc");
  host.line.Send("def");
  PurgeInput(io);
  EXPECT_FALSE(KeyWaiting(io));
  host.line.Send("g");
  EXPECT_EQ(GetKey(io), 'g');
}

TEST_F(KeyInputTest, NothingIsReadBeforeTheLinkIsOpen) {
  host.console.Type("a");
  EXPECT_EQ(GetKey(io), 0);
  EXPECT_EQ(io.state.LastError, kNotOpen);
  EXPECT_TRUE(host.console.KeyPending());
}

}  // namespace
}  // namespace zorpy
