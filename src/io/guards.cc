/*
 * Decides on each pass whether the visit must end, and carries the ending out. RunGuards brings
 * the counts up to date or takes them as the key wait left them, GuardSteps draws the status
 * fields, warns and names an ending that is due, and EndVisit prints its words and leaves through
 * a call that does not return. HeldEnding in the door's state suspends the steps until the ending
 * has been held long enough.
 */
#include "io/guards.h"

#include <cstdlib>

#include "io/console_output.h"
#include "io/door_exit.h"
#include "io/guard_counts.h"
#include "io/status_line.h"
#include "io/text.h"
#include "io/wait.h"

namespace zorpy {

namespace {

constexpr std::string_view kBells2 = "\a\a";

// Minutes are not carried into hours, so 3909 seconds read 65:09.
std::string MinutesSeconds(int64_t seconds) {
  return DecimalText(static_cast<int32_t>(seconds / 60)) + ":" +
         TwoDigitText(static_cast<int32_t>(seconds % 60));
}

[[noreturn]] void InactivityTimeout(Layer& io) {
  SetColor(io, 12);
  OutLine(io, "\r\n* Keyboard inactivity timeout!", 1);
  DoorExit(io, VisitEnd::kIdleLimit);
}

[[noreturn]] void TimeLimitExceeded(Layer& io) {
  SetColor(io, 12);
  OutLine(io, TimeLeftText(io.guards.TimeLeft), 1);
  OutLine(io, "\r\n* Daily time limit has been exceeded!", 1);
  DoorExit(io, VisitEnd::kTimeLimit);
}

}  // namespace

void EndVisit(Layer& io, VisitEnd how) {
  // Cleared first because none of the calls below comes back.
  io.state.HeldEnding.reset();
  if (how == VisitEnd::kIdleLimit) InactivityTimeout(io);
  if (how == VisitEnd::kTimeLimit) TimeLimitExceeded(io);
  LostCarrier(io);
}

// The order of the checks settles which ending wins when several are due in one pass: idle limit,
// then time limit, then carrier.
std::optional<VisitEnd> GuardSteps(Layer& io, const LineStatus& line) {
  GuardCounts& counts = io.guards;
  const DoorSettings& s = io.settings;
  int row = s.StatusRow;  // the status line is shown when it is above 0

  if (s.IdleLimit > 0) {
    // For a limit under 60 the cast wraps: 30 gives 65506, which the idle count cannot reach
    // before the limit itself ends the visit, so short limits give no warning.
    auto last_minute = static_cast<uint16_t>(s.IdleLimit - 60);
    if (counts.IdleSeconds >= s.IdleLimit) {
      return VisitEnd::kIdleLimit;
    } else if (counts.IdleSeconds >= last_minute) {
      if (row > 0)
        PutScreenText(io.screen, 65, row, MinutesSeconds(counts.IdleSeconds), s.IdleWarnColor);
      if (!counts.IdleWarned) {
        OutText(io, kBells2);
        Pause(io, 500);
        OutText(io, "\a");
        counts.IdleWarned = true;
      }
    } else if (row > 0) {
      PutScreenText(io.screen, 65, row,
                    counts.IdleSeconds > 15 ? MinutesSeconds(counts.IdleSeconds) : "0:00",
                    s.IdleColor);
    }
  }

  // Zero already counts as used up. The minus is added by hand, so the field shows -0:00 at that
  // moment.
  if (counts.TimeLeft <= 0) {
    if (row > 0)
      PutScreenText(io.screen, 74, row,
                    PadRight("-" + MinutesSeconds(std::llabs(counts.TimeLeft)), 6),
                    s.TimeUpColor);
    return VisitEnd::kTimeLimit;
  }

  if (counts.TimeLeft <= 60 && !counts.MinuteWarned) {
    OutText(io, kBells2);
    uint8_t remembered = io.screen.attribute;
    SetColor(io, 12);
    OutLine(io, "\r\n* You have less then 1 minute left online!", 1);
    SetColor(io, remembered);
    counts.MinuteWarned = true;
  }
  // Arms the warning again when time has been added since it was given.
  if (counts.TimeLeft > 60) counts.MinuteWarned = false;

  // Padding to six columns wipes what a longer text left behind, as when 10:00 becomes 9:59.
  if (row > 0)
    PutScreenText(io.screen, 74, row, PadRight(MinutesSeconds(counts.TimeLeft), 6),
                  s.TimeLeftColor);

  if (io.line.OnLine()) {
    if (io.line.Live() && !line.carrier) return VisitEnd::kCarrierLost;
  } else if (io.env.console->KeysEnded()) {
    return VisitEnd::kCarrierLost;  // a headless local keyboard has ended
  }
  return std::nullopt;
}

void RunGuards(Layer& io, const LineStatus& line) {
  if (std::optional<VisitEnd> held = io.state.HeldEnding) {
    if (io.env.clock->MonotonicMs() - io.state.HeldSinceMs >= kMostEndingHeldMs)
      EndVisit(io, *held);
    return;
  }
  if (std::optional<VisitEnd> due = GuardSteps(io, line)) EndVisit(io, *due);
}

void RunGuards(Layer& io) {
  CountTime(io.guards, *io.env.clock, io.settings.TimeCounting);
  RunGuards(io, io.line.Poll());
}

std::string TimeLeftText(int32_t time_left) {
  // Widened to 64 bits so that negating the lowest int32_t cannot overflow.
  int64_t t = time_left;
  std::string sign = t < 0 ? "-" : "";
  t = std::llabs(t);
  return sign + TwoDigitText(static_cast<int32_t>(t / 3600)) + ":" +
         TwoDigitText(static_cast<int32_t>(t % 3600 / 60)) + ":" +
         TwoDigitText(static_cast<int32_t>(t % 60));
}

}  // namespace zorpy
