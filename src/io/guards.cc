#include "io/guards.h"

#include <cstdlib>

#include "io/console_output.h"
#include "io/door_exit.h"
#include "io/status_line.h"
#include "io/text.h"
#include "io/wait.h"

namespace zorpy {

namespace {

constexpr std::string_view kBells2 = "\a\a";

std::string MinutesSeconds(int64_t seconds) {
  return DecimalText(static_cast<int32_t>(seconds / 60)) + ":" +
         TwoDigitText(static_cast<int32_t>(seconds % 60));
}

[[noreturn]] void InactivityTimeout(Layer& io) {
  SetColor(io, 12);
  OutLine(io, "\r\n* Keyboard inactivity timeout!", 1);
  DoorExit(io);
}

[[noreturn]] void TimeLimitExceeded(Layer& io) {
  SetColor(io, 12);
  OutLine(io, TimeLeftText(io.info.TimeLeft), 1);
  OutLine(io, "\r\n* Daily time limit has been exceeded!", 1);
  DoorExit(io);
}

void CarrierLost(Layer& io) {
  if (io.settings.OnCarrierLost) {
    io.settings.OnCarrierLost();
  } else {
    LostCarrier(io);
  }
}

}  // namespace

void CountTime(Layer& io) {
  int32_t now = ElapsedClock(*io.env.clock);
  int32_t elapsed = now - io.state.LastClock;
  io.state.LastClock = now;
  if (io.settings.TimeCounting) {
    io.info.TimeLeft -= elapsed;
    io.state.IdleSeconds += elapsed;
  }
}

void RunGuards(Layer& io, const LineStatus& line) {
  DoorState& state = io.state;
  const DoorSettings& s = io.settings;
  int row = s.StatusRow;  // the status line is shown when it is above 0

  if (s.IdleLimit > 0) {
    auto last_minute = static_cast<uint16_t>(s.IdleLimit - 60);
    if (state.IdleSeconds >= s.IdleLimit) {
      InactivityTimeout(io);
    } else if (state.IdleSeconds >= last_minute) {
      if (row > 0)
        PutScreenText(io.screen, 65, row, MinutesSeconds(state.IdleSeconds), s.IdleWarnColor);
      if (!state.IdleWarned) {
        OutText(io, kBells2);
        Pause(io, 500);
        OutText(io, "\a");
        state.IdleWarned = true;
      }
    } else if (row > 0) {
      PutScreenText(io.screen, 65, row,
                    state.IdleSeconds > 15 ? MinutesSeconds(state.IdleSeconds) : "0:00",
                    s.IdleColor);
    }
  }

  if (io.info.TimeLeft <= 0) {
    if (row > 0)
      PutScreenText(io.screen, 74, row,
                    PadRight("-" + MinutesSeconds(std::llabs(io.info.TimeLeft)), 6),
                    s.TimeUpColor);
    TimeLimitExceeded(io);
  }

  if (io.info.TimeLeft <= 60 && !state.MinuteWarned) {
    OutText(io, kBells2);
    uint8_t remembered = io.screen.attribute;
    SetColor(io, 12);
    OutLine(io, "\r\n* You have less then 1 minute left online!", 1);
    SetColor(io, remembered);
    state.MinuteWarned = true;
  }
  if (io.info.TimeLeft > 60) state.MinuteWarned = false;

  if (row > 0)
    PutScreenText(io.screen, 74, row, PadRight(MinutesSeconds(io.info.TimeLeft), 6),
                  s.TimeLeftColor);

  if (io.line.OnLine()) {
    if (io.line.Live() && !line.carrier) CarrierLost(io);
  } else if (io.env.console->KeysEnded()) {
    CarrierLost(io);  // a headless local keyboard has ended
  }
}

void RunGuards(Layer& io) { RunGuards(io, io.line.Poll()); }

std::string TimeLeftText(int32_t time_left) {
  int64_t t = time_left;
  std::string sign = t < 0 ? "-" : "";
  t = std::llabs(t);
  return sign + TwoDigitText(static_cast<int32_t>(t / 3600)) + ":" +
         TwoDigitText(static_cast<int32_t>(t % 3600 / 60)) + ":" +
         TwoDigitText(static_cast<int32_t>(t % 60));
}

}  // namespace zorpy
