// The caller's line for tests: records every byte the door sends and every
// driver call, and delivers the caller's bytes on the virtual clock. It can
// answer cursor-position requests as an ANSI terminal does.
#ifndef ZORPY_TESTING_FAKE_LINE_H_
#define ZORPY_TESTING_FAKE_LINE_H_

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/line.h"
#include "testing/fake_clock.h"

namespace zorpy {

class FakeLine : public Line {
 public:
  explicit FakeLine(FakeClock* clock);

  // Bytes the caller sends, due now or at a virtual time.
  void Send(std::string_view bytes) { SendAt(clock_->now_ms(), bytes); }
  void SendAt(int64_t at_ms, std::string_view bytes);
  void DropCarrierAt(int64_t at_ms) { carrier_lost_at_ = at_ms; }
  // Answers each ESC "[6n" the door sends with a cursor position after `delay_ms`.
  void AnswerCursorRequests(int64_t delay_ms) { answer_delay_ms_ = delay_ms; }

  bool Initialise() override;
  std::string Identity() override { return identity; }
  void Transmit(std::string_view bytes) override;
  void WriteOut() override { ++write_outs; }
  bool DataWaiting() override;
  bool CarrierPresent() override;
  // As CarrierPresent, uncounted: the fake's carrier is known at every moment.
  bool CarrierSeen() override { return !carrier_lost_at_ || *carrier_lost_at_ > clock_->now_ms(); }
  uint8_t Receive() override;
  void SetDtr(bool raise) override;
  void Drain() override { Note("drain"); }
  void Purge() override;
  void Release() override { Note("release"); }
  void SetWaitCheck(std::function<bool()> keep_waiting) override {
    wait_check = std::move(keep_waiting);
  }

  bool answers = true;
  std::string identity = "fake line";
  bool dtr = true;
  std::string sent;                 // every byte the door sent, in order
  std::vector<std::string> events;  // "init", "dtr 0", "dtr 1", "drain", "purge", "release"
  std::vector<int64_t> event_ms;    // the virtual time of each event
  std::vector<size_t> event_sent;   // how much of `sent` had been sent by each
  int write_outs = 0;
  int transmits = 0;  // calls of Transmit
  int status_calls = 0;  // DataWaiting and CarrierPresent
  std::function<bool()> wait_check;  // as the door set it

 private:
  void Note(std::string event);

  struct Byte {
    int64_t at_ms;
    uint8_t value;
  };
  FakeClock* clock_;
  std::deque<Byte> input_;
  std::optional<int64_t> carrier_lost_at_;
  std::optional<int64_t> answer_delay_ms_;
  size_t scanned_ = 0;  // how much of `sent` has been searched for requests
};

}  // namespace zorpy

#endif  // ZORPY_TESTING_FAKE_LINE_H_
