/*
 * Plays both ends of a line on virtual time. Bytes for the door wait in a queue until their due
 * time, and bytes from the door pile up in one string, which Transmit can search for cursor
 * requests to answer through that same queue. Driver calls are noted with the time and the amount
 * sent so far.
 */
#include "testing/fake_line.h"

#include <algorithm>
#include <utility>

namespace zorpy {

FakeLine::FakeLine(FakeClock* clock) : clock_(clock) {
  clock_->AddInput([this]() -> std::optional<int64_t> {
    std::optional<int64_t> next;
    if (!input_.empty()) next = input_.front().at_ms;
    // A lost carrier ends a wait too, and keeps ending waits at once after its time has passed.
    if (carrier_lost_at_ && (!next || *carrier_lost_at_ < *next))
      next = carrier_lost_at_;
    return next;
  });
}

void FakeLine::SendAt(int64_t at_ms, std::string_view bytes) {
  if (!input_.empty()) at_ms = std::max(at_ms, input_.back().at_ms);
  for (char c : bytes) input_.push_back(Byte{at_ms, static_cast<uint8_t>(c)});
}

bool FakeLine::Initialise() {
  Note("init");
  return answers;
}

void FakeLine::Transmit(std::string_view bytes) {
  ++transmits;
  sent.append(bytes);
  if (!answer_delay_ms_) return;
  static constexpr std::string_view kRequest = "\x1b[6n";
  for (size_t at; (at = sent.find(kRequest, scanned_)) != std::string::npos;) {
    scanned_ = at + kRequest.size();
    SendAt(clock_->now_ms() + *answer_delay_ms_, "\x1b[12;40R");
  }
  // The last 3 bytes stay open to the next search, as a 4-byte request may be split over two
  // calls. The max stops the search from going back into a request already answered.
  if (sent.size() >= kRequest.size()) scanned_ = std::max(scanned_, sent.size() - 3);
}

bool FakeLine::DataWaiting() {
  ++status_calls;
  return !input_.empty() && input_.front().at_ms <= clock_->now_ms();
}

bool FakeLine::CarrierPresent() {
  ++status_calls;
  return CarrierSeen();
}

uint8_t FakeLine::Receive() {
  if (input_.empty() || input_.front().at_ms > clock_->now_ms()) return 0;
  uint8_t value = input_.front().value;
  input_.pop_front();
  return value;
}

void FakeLine::SetDtr(bool raise) {
  dtr = raise;
  Note(raise ? "dtr 1" : "dtr 0");
}

// Drops only what is due by now; bytes scripted for later still arrive.
void FakeLine::Purge() {
  Note("purge");
  while (DataWaiting()) input_.pop_front();
}

void FakeLine::Note(std::string event) {
  events.push_back(std::move(event));
  event_ms.push_back(clock_->now_ms());
  event_sent.push_back(sent.size());
}

}  // namespace zorpy
