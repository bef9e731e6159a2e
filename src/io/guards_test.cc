/*
 * Drives the guards on a virtual clock and checks what the caller is sent, what the status line
 * shows and how the run ends. Some tests call RunGuards at chosen seconds through PassAt, others
 * let GetKey or InputLine wait until a scheduled key or carrier drop arrives. The fixture opens
 * the link, discards the opening output and notes the time, so later seconds and bytes are counted
 * from there. An ending shows up as a thrown ProgramEnd.
 */
#include "io/guards.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "io/console_output.h"
#include "io/key_input.h"
#include "io/line_input.h"
#include "io/open_link.h"
#include "io/program_end.h"
#include "io/text.h"
#include "testing/test_run.h"

namespace zorpy {
namespace {

constexpr std::string_view kLightRed = "\x1b[1;31;40m";

// An ANSI caller on the line with the status line on row 25; the guards are
// run a pass at a time on the virtual clock, counted from the link's opening.
struct GuardTest : ::testing::Test, TestRun {
  // Jane Doe on the line with `time_left` and an idle limit; the guards'
  // clock counts from here.
  void StartGuards(int32_t time_left, uint16_t idle_limit = 180, int32_t rate = 2400) {
    config.info.CallerName = "Jane Doe";
    config.settings.IdleLimit = idle_limit;
    Open({.emulation = kAnsi, .rate = rate, .time_left = time_left});
    SetColor(io, 7);
    // Drops what opening the link and setting the colour sent, so the tests compare only later
    // output.
    host.line.sent.clear();
    opened_ms = host.clock.now_ms();
  }
  // One pass of the guards, as GetKey makes it (the time counted, then the
  // steps), `seconds` after the opening.
  void PassAt(int seconds) {
    // Advances by the difference to the target, so `seconds` is measured from the opening however
    // long earlier passes or their pauses took.
    host.clock.Advance(opened_ms + seconds * int64_t{1000} - host.clock.now_ms());
    RunGuards(io);
  }
  // A pass that must end the run; its exit code.
  int EndingPassAt(int seconds) {
    // A pass that returns normally is recorded as a failure, and the -1 also fails the caller's
    // comparison with 0.
    try {
      PassAt(seconds);
    } catch (const ProgramEnd& end) {
      return end.exit_code;
    }
    ADD_FAILURE() << "the pass at " << seconds << " s did not end the run";
    return -1;
  }
  // Columns count from 1 as on the screen, the row's text from 0.
  std::string Field(int column, int width) const {
    return io.screen.RowText(25).substr(column - 1, width);
  }
  uint8_t FieldColour(int column) const { return io.screen.At(column, 25).attr; }
  // Empties the record as it reads it, so each call gives only what was sent since the last one.
  std::string Sent() {
    std::string sent = host.line.sent;
    host.line.sent.clear();
    return sent;
  }

  int64_t opened_ms = 0;
};

// With a limit of 180 the last minute starts at 120. Second 15 still shows 0:00, because the count
// must exceed 15 to be shown.
TEST_F(GuardTest, IdleTimeShowsAfterFifteenSecondsWarnsInTheLastMinuteAndEnds) {
  StartGuards(3600);
  std::string sent_at_sleep;
  // Notes what had been sent when a pause begins, since the finished bytes cannot show that the
  // pause falls between the second and third bell. It is checked before the ending pass, which
  // pauses too and would overwrite it.
  host.clock.on_sleep = [&](int) { sent_at_sleep = host.line.sent; };
  const DoorSettings& s = io.settings;
  struct Step {
    int second;
    std::string_view field;
    uint8_t colour;
    std::string_view sent;
  } steps[] = {
      {0, "0:00", s.IdleColor, ""},      {15, "0:00", s.IdleColor, ""},
      {16, "0:16", s.IdleColor, ""},     {17, "0:17", s.IdleColor, ""},
      {119, "1:59", s.IdleColor, ""},    {120, "2:00", s.IdleWarnColor, "\a\a\a"},
      {150, "2:30", s.IdleWarnColor, ""}, {179, "2:59", s.IdleWarnColor, ""},
  };
  for (const Step& step : steps) {
    PassAt(step.second);
    EXPECT_EQ(Field(65, 4), step.field) << step.second;
    EXPECT_EQ(FieldColour(65), step.colour) << step.second;
    EXPECT_EQ(Sent(), step.sent) << step.second;
  }
  // Two bells, half a second, one bell.
  EXPECT_EQ(host.clock.sleeps().back(), 500);
  EXPECT_EQ(sent_at_sleep, "\a\a");

  EXPECT_EQ(EndingPassAt(180), 0);
  EXPECT_EQ(Sent(), std::string(kLightRed) + "\r\n* Keyboard inactivity timeout!\r\n\x1b[0m");
  EXPECT_EQ(host.line.events, (std::vector<std::string>{"init", "drain", "release"}));
}

// The first wait passes 120 idle seconds before its key at 130. The second starts from zero and
// warns 120 seconds later, at 250, before its key at 255, because each wait clears IdleWarned.
TEST_F(GuardTest, AKeyResetsTheIdleCountAndTheNextWaitWarnsAgain) {
  StartGuards(3600);
  host.line.SendAt(opened_ms + 130'000, "a");
  EXPECT_EQ(GetKey(io), 'a');
  EXPECT_EQ(Sent(), "\a\a\a");
  EXPECT_EQ(io.guards.IdleSeconds, 0);
  EXPECT_EQ(Field(65, 4), "0:00");
  EXPECT_EQ(FieldColour(65), io.settings.IdleColor);

  host.line.SendAt(opened_ms + 130'000 + 125'000, "b");
  EXPECT_EQ(GetKey(io), 'b');
  EXPECT_EQ(Sent(), "\a\a\a");
}

// A limit of 0 skips the whole idle block. Of the 7200 seconds 3600 remain, so the time guard has
// nothing to say either.
TEST_F(GuardTest, ALimitOfZeroLeavesTheIdleFieldAloneAndNeverEnds) {
  StartGuards(7200, 0);
  std::string untouched = Field(65, 4);
  PassAt(3600);
  EXPECT_EQ(Field(65, 4), untouched);
  EXPECT_EQ(Sent(), "");
}

// The key at 29 seconds restarts the count, so the end must come 30 seconds after that key and not
// 30 after the opening.
TEST_F(GuardTest, ALimitOfThirtyEndsAfterThirtyIdleSecondsWithoutAWarning) {
  StartGuards(7200, 30);
  host.line.SendAt(opened_ms + 29'000, "k");
  EXPECT_EQ(GetKey(io), 'k');
  EXPECT_EQ(Field(65, 4), "0:00");
  int64_t key_ms = host.clock.now_ms();
  try {
    GetKey(io);
    ADD_FAILURE() << "the wait did not end";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.exit_code, 0);
  }
  EXPECT_EQ(host.clock.now_ms(), key_ms + 30'000 + 500);  // and the exit's pause
  EXPECT_EQ(Sent(), std::string(kLightRed) + "\r\n* Keyboard inactivity timeout!\r\n\x1b[0m")
      << "the caller's colours reset as the line is given back";
}

TEST_F(GuardTest, TheLastMinuteIsWarnedOnceAndTheEndShowsTheTimeUsedUp) {
  StartGuards(62, 0);
  // A colour other than the warning's own, to show that it is put back afterwards.
  SetColor(io, 14);
  Sent();
  // The exit blanks the status line, so the time-up field can only be found among the screens kept
  // along the way.
  host.console.keep_screens = true;

  // 61 seconds are left here, one too many for the warning, which comes at 60 on the next pass.
  PassAt(1);
  EXPECT_EQ(Sent(), "");
  EXPECT_EQ(Field(74, 6), "1:01  ");
  EXPECT_EQ(FieldColour(74), io.settings.TimeLeftColor);

  PassAt(2);
  EXPECT_EQ(Sent(), std::string("\a\a") + std::string(kLightRed) +
                        "\r\n* You have less then 1 minute left online!\r\n" +
                        "\x1b[1;33;40m");
  EXPECT_EQ(io.screen.attribute, 14);
  EXPECT_EQ(Field(74, 6), "1:00  ");

  PassAt(3);
  EXPECT_EQ(Sent(), "");

  // Time added later arms the warning again.
  io.guards.TimeLeft += 60;  // 119 left
  // Leaves 118 seconds, which is above 60 and so clears MinuteWarned. The pass at 62 then finds 60
  // left and warns again, and the one at 122 finds 0 and ends.
  PassAt(4);
  EXPECT_EQ(Sent(), "");
  PassAt(62);
  EXPECT_TRUE(Sent().starts_with("\a\a"));

  EXPECT_EQ(EndingPassAt(122), 0);
  EXPECT_EQ(Sent(), std::string(kLightRed) + "00:00:00\r\n" +
                        "\r\n* Daily time limit has been exceeded!\r\n\x1b[0m");
  // The status line is blanked on the way out; the sysop saw it first.
  auto shown = std::find_if(
      host.console.screens.begin(), host.console.screens.end(), [](const auto& cells) {
        std::string row;
        for (int column = 0; column < 80; ++column)
          row += static_cast<char>(cells[24 * 80 + column].ch);
        // Columns 61 to 79 of row 25: the idle field is blank because the limit is 0, and the time
        // field starts at column 74, index 73 from zero.
        return row.substr(60, 19) == "KP:      TL: -0:00 ";
      });
  // Stops the test here if no such screen was kept, since the next line dereferences the result.
  ASSERT_NE(shown, host.console.screens.end());
  EXPECT_EQ((*shown)[24 * 80 + 73].attr, io.settings.TimeUpColor);
  EXPECT_EQ(host.line.events, (std::vector<std::string>{"init", "drain", "release"}));
}

TEST_F(GuardTest, TimeLeftTextGivesHoursMinutesAndSeconds) {
  struct Case {
    int32_t seconds;
    std::string_view text;
  } cases[] = {
      {3909, "01:05:09"}, {-5, "-00:00:05"}, {0, "00:00:00"}, {59999, "16:39:59"},
  };
  // 3909 seconds are 1 hour, 5 minutes and 9 seconds. A negative time keeps its sign in front of
  // the hours.
  for (const Case& c : cases) EXPECT_EQ(TimeLeftText(c.seconds), c.text) << c.seconds;
}

TEST(GuardClockTest, AJumpOfTheWallClockNeitherGivesNorTakesTime) {
  struct Case {
    const char* what;
    LocalTime start;
    int64_t shift_s;
  } cases[] = {
      {"the leap day's midnight", {2028, 2, 29, 23, 59, 30}, 0},
      {"a day ahead", {2026, 12, 22, 21, 15, 0}, 86400},
      {"an hour back", {2026, 10, 25, 2, 30, 0}, -3600},
  };
  // Each case gets its own run, started at the case's wall clock time.
  for (const Case& c : cases) {
    TestRun run(c.start);
    FakeHost& host = run.host;
    Layer& io = run.io;
    run.config.info.TimeLeft = 600;
    OpenLink(io, run.config, 25);
    int32_t wall_before = ClockSeconds(host.clock.Now());
    host.clock.Advance(60'000);
    host.clock.ShiftWallClock(c.shift_s);
    // Confirms that the wall clock's reading did not move by 60, without which the checks below
    // could not tell the two clocks apart.
    EXPECT_NE(ClockSeconds(host.clock.Now()) - wall_before, 60) << c.what;
    RunGuards(io);
    // Only the 60 seconds of the monotonic clock count: 600 - 60 leaves 540.
    EXPECT_EQ(io.guards.TimeLeft, 540) << c.what;
    EXPECT_EQ(io.guards.IdleSeconds, 60) << c.what;
  }
}

// The drop is noticed at 5 seconds exactly, without waiting for a key. Nothing is sent, and the
// line sees neither the drain nor the release that the two limits' endings bring.
TEST_F(GuardTest, ALostCarrierEndsWithALineOnTheLocalScreenOnly) {
  StartGuards(3600);
  SetBackground(io, 1);
  Sent();
  host.line.DropCarrierAt(opened_ms + 5'000);
  try {
    GetKey(io);
    ADD_FAILURE() << "the wait did not end";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.exit_code, 0);
  }
  EXPECT_EQ(host.clock.now_ms(), opened_ms + 5'000);
  EXPECT_EQ(Sent(), "");
  EXPECT_EQ(host.line.events, std::vector<std::string>{"init"});
  // The message ends its line, so it stands one row above the cursor.
  int row = io.screen.CursorRow() - 1;
  EXPECT_EQ(io.screen.RowText(row).substr(0, 16), "* Lost Carrier! ");
  EXPECT_EQ(io.screen.At(1, row).attr, 16 + 12);  // light red, the background kept
}

// The drop comes two seconds after the unfinished input, so the wait inside InputLine must find
// it.
TEST_F(GuardTest, ACarrierLostWhileTheCallerTypesALineEndsTheRunThere) {
  StartGuards(3600);
  host.line.SendAt(opened_ms + 1'000, "hel");
  host.line.DropCarrierAt(opened_ms + 3'000);
  try {
    InputLine(io, 40, false);
    ADD_FAILURE() << "the line was read to its end";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.exit_code, 0);
  }
  EXPECT_EQ(Sent(), "hel");  // the echo, and nothing after it
  EXPECT_EQ(host.line.events, std::vector<std::string>{"init"});
  int row = io.screen.CursorRow() - 1;
  // The typed text stays on its own row, with the message on the row below it.
  EXPECT_EQ(io.screen.RowText(row - 1).substr(0, 4), "hel ");
  EXPECT_EQ(io.screen.RowText(row).substr(0, 16), "* Lost Carrier! ");
  EXPECT_EQ(io.screen.At(1, row).attr, 12);
}

}  // namespace
}  // namespace zorpy
