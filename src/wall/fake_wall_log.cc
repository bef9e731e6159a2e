#include "wall/fake_wall_log.h"

#include "io/file_failure.h"
#include "io/text.h"

namespace zorpy {

namespace {
constexpr std::string_view kLog = "ZORPY1.LOG";
}

FakeWallLog::~FakeWallLog() {
  if (handle_ >= 0) io_.env.files->Close(handle_);
}

std::string FakeWallLog::TimeText() {
  LocalTime now = io_.env.clock->Now();
  return TwoDigitText(now.hour) + ":" + TwoDigitText(now.minute);
}

void FakeWallLog::Append(std::string_view line) {
  Files& files = *io_.env.files;
  if (handle_ < 0) {
    if (int error = files.Open(kLog, OpenMode::kCreateAppend, &handle_)) {
      handle_ = -1;
      FailFileOperation(io_, kLog, FileOp::kOpen, error);
    }
  }
  if (int error = files.Write(handle_, std::string(line) + "\r\n"))
    FailFileOperation(io_, kLog, FileOp::kWrite, error);
}

}  // namespace zorpy
