/*
 * Gives wall code under test a log that writes to a real file through the layer.
 */
#include "wall/fake_wall_log.h"

#include "io/file_failure.h"
#include "io/text.h"

namespace zorpy {

namespace {
constexpr std::string_view kLog = "ZORPY1.LOG";
}

std::string FakeWallLog::TimeText() {
  LocalTime now = io_.env.clock->Now();
  return TwoDigitText(now.hour) + ":" + TwoDigitText(now.minute);
}

void FakeWallLog::Append(std::string_view line) {
  // The first line opens the file, and it stays open for the later ones.
  if (!file_.is_open()) {
    if (int error = io_.env.files->Open(kLog, OpenMode::kCreateAppend, &file_))
      FailFileOperation(io_, kLog, FileOp::kOpen, error);
  }
  if (int error = file_.Write(std::string(line) + "\r\n"))
    FailFileOperation(io_, kLog, FileOp::kWrite, error);
}

}  // namespace zorpy
