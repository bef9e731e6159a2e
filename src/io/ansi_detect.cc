#include "io/ansi_detect.h"

#include <string_view>

#include "io/char_codes.h"
#include "io/console_output.h"
#include "io/key_input.h"
#include "io/ready_check.h"
#include "io/wait.h"

namespace zorpy {

namespace {

constexpr int kPollWaitMs = 1;
// U+283F, a narrow character whose UTF-8 form has no byte in the C1 range
// (128-159): a terminal that is not UTF-8 shows three characters for it
// rather than taking two of its bytes as control codes.
constexpr std::string_view kUtf8Probe = "\r\xe2\xa0\xbf\x1b[6n";

// Polls for the terminal's answer as DetectAnsi describes, handing every key
// and sequence to `take` until it returns true; false when the bound runs out
// first. The answer, ESC "[" row ";" column "R", comes as one sequence, or
// as its keys when it came slower than an escape sequence's window.
template <typename Take>
bool AwaitAnswer(Layer& io, Take take) {
  bool done = false;
  for (int poll = 0; poll <= io.settings.AnsiPollLimit && !done; ++poll) {
    if (!KeyWaiting(io)) AwaitInput(io, kPollWaitMs);
    DecodedKey got = PollDecoded(io);
    if (got.kind == DecodedKey::Kind::kSequence || got.byte != 0) done = take(got);
  }
  return done;
}

// Reads ESC "[" row ";" column "R" a byte at a time; anything else before
// the end starts it over.
class CursorReport {
 public:
  // True once a whole report has been read.
  bool Take(uint8_t byte) {
    if (byte == kEsc) {
      Reset(1);
    } else if (step_ == 1) {
      Reset(byte == '[' ? 2 : 0);
    } else if (step_ >= 2 && byte >= '0' && byte <= '9') {
      int& number = step_ == 2 ? row_ : column_;
      number = number * 10 + (byte - '0');
      if (number > 999) Reset(0);
    } else if (step_ == 2 && byte == ';') {
      step_ = 3;
    } else if (step_ == 3 && byte == 'R') {
      return true;
    } else {
      Reset(0);
    }
    return false;
  }
  int column() const { return column_; }

 private:
  void Reset(int step) { step_ = step, row_ = 0, column_ = 0; }

  int step_ = 0;  // 0 before ESC, 1 after it, 2 in the row, 3 in the column
  int row_ = 0, column_ = 0;
};

}  // namespace

bool DetectAnsi(Layer& io) {
  if (!ReadyCheck(io)) return false;
  OutRemote(io, "\x1b[6n\b\b\b\b", 0);
  bool esc = false, bracket = false, r = false;
  return AwaitAnswer(io, [&](const DecodedKey& got) {
    bool sequence = got.kind == DecodedKey::Kind::kSequence;
    esc = esc || sequence || got.byte == kEsc;
    bracket = bracket || (sequence ? got.introducer : got.byte) == '[';
    r = r || got.byte == 'R';
    return esc && bracket && r;
  });
}

bool DetectUtf8(Layer& io) {
  if (!ReadyCheck(io)) return false;
  OutRemote(io, kUtf8Probe, 0);
  CursorReport report;
  uint64_t dropped = io.keys.decoder.Dropped();
  bool answered = AwaitAnswer(io, [&](const DecodedKey& got) {
    // A sequence dropped between the keys of a report breaks it.
    if (io.keys.decoder.Dropped() != dropped) {
      dropped = io.keys.decoder.Dropped();
      report.Take(0);
    }
    if (got.kind == DecodedKey::Kind::kKey) return report.Take(got.byte);
    if (got.introducer != '[' || got.byte != 'R') {
      report.Take(0);  // any other sequence breaks a report begun by keys
      return false;
    }
    for (uint8_t byte : "\x1b[" + got.parameters) report.Take(byte);
    return report.Take('R');
  });
  OutRemote(io, "\r\x1b[K", 0);
  return answered && report.column() == 2;
}

}  // namespace zorpy
