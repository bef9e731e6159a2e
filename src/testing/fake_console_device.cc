/*
 * Queues keystrokes with their due times and hands them out as the virtual clock reaches them. The
 * clock, KeyPending and ReadKey all look at the front of the same queue. Painted screens are
 * copied only when asked for, and the text searches read those copies.
 */
#include "testing/fake_console_device.h"

#include <algorithm>

namespace zorpy {

FakeConsoleDevice::FakeConsoleDevice(FakeClock* clock) : clock_(clock) {
  clock_->AddInput([this]() -> std::optional<int64_t> {
    if (!keys_.empty()) return keys_.front().at_ms;
    // An ended keyboard counts as input due now, so a wait on it returns without moving the clock.
    if (ended_) return clock_->now_ms();
    return std::nullopt;
  });
}

void FakeConsoleDevice::TypeAt(int64_t at_ms, std::string_view keys) {
  // Only the front is looked at, so due times must not fall: keys given for 200 after keys for 500
  // become due at 500.
  if (!keys_.empty()) at_ms = std::max(at_ms, keys_.back().at_ms);
  for (char c : keys) keys_.push_back(Key{at_ms, static_cast<uint8_t>(c)});
}

bool FakeConsoleDevice::KeyPending() {
  return !keys_.empty() && keys_.front().at_ms <= clock_->now_ms();
}

void FakeConsoleDevice::Paint(const Cell* cells, int, int) {
  ++paints;
  if (keep_screens) screens.emplace_back(cells, cells + kScreenColumns * kScreenRows);
}

std::string FakeConsoleDevice::ScreenRowText(size_t screen, int row) const {
  std::string text;
  for (int column = 0; column < kScreenColumns; ++column)
    text += static_cast<char>(screens[screen][(row - 1) * kScreenColumns + column].ch);
  return text;
}

bool FakeConsoleDevice::EverShowed(std::string_view text) const {
  for (size_t screen = 0; screen < screens.size(); ++screen) {
    for (int row = 1; row <= kScreenRows; ++row) {
      if (ScreenRowText(screen, row).find(text) != std::string::npos) return true;
    }
  }
  return false;
}

uint8_t FakeConsoleDevice::ReadKey() {
  if (!KeyPending()) return 0;
  uint8_t byte = keys_.front().byte;
  keys_.pop_front();
  return byte;
}

}  // namespace zorpy
