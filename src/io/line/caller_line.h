// The caller's line as the layer uses it, and the one owner of it: whether a
// caller is on the line, whether the line is live (a caller, the line taken
// by OpenLink and its carrier not yet given up), and every call the layer
// makes on it. Nothing reaches the line while it is not live.
#ifndef ZORPY_IO_LINE_CALLER_LINE_H_
#define ZORPY_IO_LINE_CALLER_LINE_H_

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "host/line.h"
#include "io/run_config.h"
#include "io/run_state.h"

namespace zorpy {

// One reading of the line's status, taken once per pass of the key wait and
// used there for the caller's key and the carrier guard alike.
struct LineStatus {
  bool data_waiting = false;
  bool carrier = false;
};

class CallerLine {
 public:
  // `line` may be null for a run that never has a caller; the records are
  // the run's own and must outlive this.
  CallerLine(Line* line, const CallerInfo& info, const DoorSettings& settings,
             const DoorState& state)
      : line_(line), info_(info), settings_(settings), state_(state) {}
  // The line's wait check may reach the run's records: it goes with them.
  ~CallerLine() {
    if (line_) line_->SetWaitCheck(nullptr);
  }
  CallerLine(const CallerLine&) = delete;
  CallerLine& operator=(const CallerLine&) = delete;

  // A caller is on the line (BaudRate is not 0); false means local mode.
  bool OnLine() const { return info_.BaudRate != 0; }
  // A caller is on the line, OpenLink has taken it and the carrier has not
  // been given up: the one condition under which bytes pass.
  bool Live() const { return OnLine() && state_.LayerReady && state_.Running; }

  // Takes the line (OpenLink's remote step); true when it answers, and then
  // its identity, cut at its NUL, in `identity`.
  bool Take(std::string* identity);

  // What the line's waits for room ask between their steps (see Line).
  void SetWaitCheck(std::function<bool()> keep_waiting) {
    if (line_) line_->SetWaitCheck(std::move(keep_waiting));
  }

  // Queues `bytes` for the caller, in UTF-8 when that is the caller's set.
  void Send(std::string_view bytes);
  // Writes out what is queued.
  void WriteOut();
  // Data waiting and carrier, read once; both false when not live.
  LineStatus Poll();
  // The caller has gone from an opened line, as far as is known without
  // reading the line's status: the carrier was given up, or the line has
  // found it lost (a failed write, a hang-up, an earlier reading). False in
  // local mode and before OpenLink.
  bool Gone();
  // One byte from the caller; 0 when none is waiting.
  uint8_t Receive();
  // Throws away what the caller has typed ahead.
  void Purge();
  void SetDtr(bool raise);
  // DTR was lowered (the line hung up, where it has a DTR to drop).
  bool DtrLowered() const { return dtr_lowered_; }
  // Writes out the queue and waits until it has left.
  void Drain();
  // Writes out the queue and gives the line back as it was found.
  void Release();

 private:
  Line* line_;
  const CallerInfo& info_;
  const DoorSettings& settings_;
  const DoorState& state_;
  std::string utf8_;  // room for the caller's bytes turned into UTF-8
  bool dtr_lowered_ = false;
};

}  // namespace zorpy

#endif  // ZORPY_IO_LINE_CALLER_LINE_H_
