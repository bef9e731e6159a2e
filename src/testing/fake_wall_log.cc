/*
 * Collects log lines in memory and can turn one chosen append into a file failure, after which
 * AppendAfterEnd drops its lines.
 */
#include "testing/fake_wall_log.h"

#include "io/file_failure.h"
#include "io/text.h"

namespace zorpy {

void FakeWallLog::FailAppend(int error, int nth) {
  fail_error_ = error;
  appends_to_failure_ = nth;
}

std::string FakeWallLog::TimeText() {
  LocalTime now = io_.env.clock->Now();
  return TwoDigitText(now.hour) + ":" + TwoDigitText(now.minute);
}

void FakeWallLog::Append(std::string_view line) {
  // With nth 2 the first append is kept and the second fails. failed_ is set before the failure is
  // raised, as AppendAfterEnd reads it later.
  if (appends_to_failure_ > 0 && --appends_to_failure_ == 0) {
    failed_ = true;
    FailFileOperation(io_, "ZORPY1.LOG", FileOp::kWrite, fail_error_);
  }
  lines.emplace_back(line);
}

void FakeWallLog::AppendAfterEnd(std::string_view line) {
  if (!failed_) lines.emplace_back(line);
}

std::string FakeWallLog::Text() const {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

}  // namespace zorpy
