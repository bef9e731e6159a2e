/*
 * Drives both clocks from one millisecond counter. Wall time is worked out from the start time
 * plus the counter, while sleeps and waits only add to the counter through Advance. Registered
 * inputs are asked when they are next due, which can cut a wait short.
 */
#include "testing/fake_clock.h"

#include <chrono>
#include <stdexcept>

namespace zorpy {

namespace {
// A test whose door never ends would otherwise wait forever in virtual time.
constexpr int64_t kVirtualTimeLimitMs = int64_t{30} * 24 * 3600 * 1000;
}  // namespace

FakeClock::FakeClock(LocalTime start) : start_(start) {}

int64_t FakeClock::UtcSeconds() {
  using namespace std::chrono;
  // Whole seconds only: 1999 ms of virtual time move the wall clock by 1 s. The shift enters here
  // alone, so a changed wall clock leaves the counter untouched.
  sys_seconds t = sys_days(year_month_day(year(start_.year),
                                          month(static_cast<unsigned>(start_.month)),
                                          day(static_cast<unsigned>(start_.day)))) +
                  hours(start_.hour) + minutes(start_.minute) +
                  seconds(start_.second) + seconds(now_ms_ / 1000 + wall_shift_s_);
  return t.time_since_epoch().count();
}

LocalTime FakeClock::Now() {
  using namespace std::chrono;
  sys_seconds t{seconds(UtcSeconds())};
  sys_days date = floor<days>(t);
  year_month_day ymd(date);
  hh_mm_ss<seconds> hms(t - date);
  return LocalTime{int(ymd.year()), int(unsigned(ymd.month())),
                   int(unsigned(ymd.day())), int(hms.hours().count()),
                   int(hms.minutes().count()), int(hms.seconds().count())};
}

void FakeClock::Sleep(int ms) {
  sleeps_.push_back(ms);
  if (on_sleep) on_sleep(ms);
  Advance(ms);
}

void FakeClock::WaitForInput(int timeout_ms) {
  ++waits_;
  // With the counter at 1000, a timeout of 500 and an input due at 1200, the clock moves 200.
  // Input already due gives no move.
  int64_t until = now_ms_ + timeout_ms;
  for (auto& next : inputs_) {
    if (std::optional<int64_t> at = next(); at && *at < until) until = *at;
  }
  if (until > now_ms_) Advance(until - now_ms_);
}

void FakeClock::Advance(int64_t ms) {
  now_ms_ += ms;
  if (now_ms_ > kVirtualTimeLimitMs)
    throw std::runtime_error("the door waited a month of virtual time");
}

void FakeClock::AddInput(std::function<std::optional<int64_t>()> next_input_ms) {
  inputs_.push_back(std::move(next_input_ms));
}

}  // namespace zorpy
