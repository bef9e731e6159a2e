/*
 * Runs the exit path against a fake line, clock and console. Open brings up the link at a given
 * rate, ExitCodeOf runs the exit and turns the thrown ProgramEnd into a number, and the test then
 * reads host for driver events, sent bytes and sleeps, and io.screen for the local display.
 */
#include "io/door_exit.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "io/console_output.h"
#include "io/door_init.h"
#include "io/open_link.h"
#include "io/program_end.h"
#include "io/status_line.h"
#include "testing/test_run.h"

namespace zorpy {
namespace {

// The exit code that `end` ends the run with; -1 when it returns.
int ExitCodeOf(const std::function<void()>& end) {
  try {
    end();
  } catch (const ProgramEnd& program_end) {
    return program_end.exit_code;
  }
  return -1;
}

struct DoorExitTest : ::testing::Test, TestRun {
  void SetUp() override {
    // Has to come before the two assignments: DoorInit replaces the whole configuration, so a name
    // or time set earlier would be lost.
    DoorInit(io, config);
    config.info.CallerName = "Jane Doe";
    config.info.TimeLeft = 3600;
  }
  bool StatusRowBlank() {
    for (int column = 1; column <= 80; ++column) {
      const Cell& cell = io.screen.At(column, 25);
      // The attribute counts too: spaces left in the status line's colours would still show as a
      // bar.
      if (cell.ch != ' ' || cell.attr != 7) return false;
    }
    return true;
  }

};

TEST_F(DoorExitTest, ACallerQuittingHasTheOutputDrainedThenHalfASecondThenTheRelease) {
  Open({.rate = 2400});
  Say(io, "Now Returning..");
  int64_t exit_at = host.clock.now_ms();
  EXPECT_EQ(ExitCodeOf([&] { DoorExit(io); }), 0);
  EXPECT_EQ(host.line.events, (std::vector<std::string>{"init", "drain", "release"}));
  // The drain falls at the instant the exit began, so the whole 500 ms lies between drain and
  // release.
  EXPECT_EQ(host.line.event_ms[1], exit_at);
  EXPECT_EQ(host.line.event_ms[2], exit_at + 500);
  EXPECT_TRUE(host.line.dtr) << "the caller stays connected";
  EXPECT_TRUE(host.line.sent.ends_with("Now Returning.."));
  EXPECT_TRUE(StatusRowBlank());
}

TEST_F(DoorExitTest, AnAnsiCallersColoursAreResetBeforeTheLineIsGivenBack) {
  const struct {
    uint8_t emulation;
    std::string last;  // what the caller gets after the last words
  } cases[] = {{kAnsi, "\x1b[0m"}, {kPlain, ""}, {kAvatar, ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.emulation);
    // A fresh run per case, so that its events and sent bytes belong to one exit only.
    TestRun run;
    run.Open({.emulation = c.emulation, .rate = 2400});
    SetColor(run.io, 13);
    Say(run.io, "Now Returning..");
    EXPECT_EQ(ExitCodeOf([&] { DoorExit(run.io); }), 0);
    const FakeLine& line = run.host.line;
    EXPECT_TRUE(line.sent.ends_with("Now Returning.." + c.last)) << line.sent;
    ASSERT_EQ(line.events, (std::vector<std::string>{"init", "drain", "release"}));
    // A reset sent after the drain would leave this count four bytes short, the length of ESC
    // "[0m".
    EXPECT_EQ(line.event_sent[1], line.sent.size()) << "all of it before the drain";
  }
  // A lost caller is sent nothing more.
  Open({.emulation = kAnsi, .rate = 2400});
  host.line.DropCarrierAt(host.clock.now_ms());
  EXPECT_EQ(ExitCodeOf([&] { LostCarrier(io); }), 0);
  EXPECT_EQ(host.line.sent, "");
}

TEST_F(DoorExitTest, TheRunEndsWithExitCode) {
  Open({.rate = 0});
  // Changed once the link is open: DoorExit reads ExitCode when it throws, so a late change still
  // counts.
  config.settings.ExitCode = 3;
  EXPECT_EQ(ExitCodeOf([&] { DoorExit(io); }), 3);
}

TEST_F(DoorExitTest, LocalModeMakesNoDriverCallAndBlanksTheStatusRow) {
  host.console.keep_screens = true;
  Open({.rate = 0});
  // Without something on the row first, the blank check after the exit would prove nothing.
  ASSERT_FALSE(StatusRowBlank());
  EXPECT_EQ(ExitCodeOf([&] { DoorExit(io); }), 0);
  EXPECT_TRUE(host.line.events.empty());
  EXPECT_TRUE(host.clock.sleeps().empty());
  EXPECT_TRUE(StatusRowBlank());
  ASSERT_FALSE(host.console.screens.empty());
  EXPECT_EQ(host.console.ScreenRowText(host.console.screens.size() - 1, 25),
            std::string(80, ' '))
      << "the sysop sees it blanked";
}

TEST_F(DoorExitTest, BeforeOpenLinkNoDriverCallIsMadeAndTheRowIsBlankedAllTheSame) {
  // A rate alone makes no live line: OpenLink has not run, so DoorExit skips the drain, pause and
  // release.
  config.info.BaudRate = 2400;
  PutScreenText(io.screen, 1, 25, "left over", 30);
  EXPECT_EQ(ExitCodeOf([&] { DoorExit(io); }), 0);
  EXPECT_TRUE(host.line.events.empty());
  EXPECT_TRUE(StatusRowBlank());
}

TEST_F(DoorExitTest, WithoutAStatusRowTheScreenIsLeftAlone) {
  PutScreenText(io.screen, 1, 25, "sysop's own", 30);
  config.info.BaudRate = 0;
  // The 0 means no status row, so DoorExit's test for StatusRow > 0 fails and row 25 keeps its
  // text and attribute 30.
  OpenLink(io, config, 0);
  EXPECT_EQ(ExitCodeOf([&] { DoorExit(io); }), 0);
  EXPECT_EQ(io.screen.RowText(25).substr(0, 11), "sysop's own");
  EXPECT_EQ(io.screen.At(1, 25).attr, 30);
}

TEST_F(DoorExitTest, TheLocalForegroundBecomesLightGreyKeepingTheBackground) {
  // Blink is lost in each case that had it: 0xF0 & 0x70 is 0x70, and foreground 7 makes that 0x77.
  struct Case {
    uint8_t before, after;
  } cases[] = {{0x9E, 0x17}, {0x1F, 0x17}, {0x4C, 0x47}, {0x07, 0x07}, {0xF0, 0x77}};
  for (const Case& c : cases) {
    TestRun layer_run;
    Layer& layer = layer_run.io;
    DoorInit(layer, layer_run.config);
    OpenLink(layer, layer_run.config, 25);
    layer.screen.attribute = c.before;
    EXPECT_EQ(ExitCodeOf([&] { DoorExit(layer); }), 0);
    EXPECT_EQ(layer.screen.attribute, c.after) << int{c.before};
  }
}

TEST_F(DoorExitTest, ALostCarrierTellsTheSysopInLightRedAndSkipsTheDriver) {
  Open({.rate = 2400});
  host.line.sent.clear();
  io.screen.attribute = 0x9E;  // blinking yellow on blue
  Say(io, "queued for a caller who is gone");
  std::string sent = host.line.sent;
  EXPECT_EQ(ExitCodeOf([&] { LostCarrier(io); }), 0);
  EXPECT_FALSE(io.state.Running);
  EXPECT_EQ(host.line.events, std::vector<std::string>{"init"});
  EXPECT_EQ(host.clock.sleeps(), std::vector<int>{1000}) << "no half-second pause";
  EXPECT_EQ(host.line.sent, sent) << "nothing more for the caller";
  // The message ends in CR LF, which leaves the cursor one row below it.
  int row = io.screen.ScreenRow() - 1;
  EXPECT_EQ(io.screen.RowText(row).substr(0, 16), "* Lost Carrier! ");
  // The cells keep the colour they were written in, 0x10 | 12; only the current attribute goes on
  // to 0x17 when DoorExit sets foreground 7.
  EXPECT_EQ(io.screen.At(1, row).attr, 0x1C);  // light red, the background kept
  EXPECT_EQ(io.screen.attribute, 0x17);
  EXPECT_TRUE(StatusRowBlank());
}

}  // namespace
}  // namespace zorpy
