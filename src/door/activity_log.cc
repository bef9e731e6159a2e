#include "door/activity_log.h"

#include "door/date_text.h"
#include "io/file_failure.h"
#include "io/product.h"
#include "io/text.h"

namespace zorpy {

void ActivityLog::Fail(FileOp op, int error) {
  failed_ = true;
  FailFileOperation(io_, kLogName, op, error);
}

void ActivityLog::OpenOrFail(OpenMode mode) {
  if (int error = io_.env.files->Open(kLogName, mode, &file_); error != 0)
    Fail(FileOp::kOpen, error);
}

void ActivityLog::Open() {
  // Made afresh only when missing or empty: a log the door may append to but
  // not read (one shared by the nodes, say) keeps every node's history. An
  // empty log is one another node has just made, or one whose header a full
  // disk kept out: whoever holds the lock and finds it empty writes the
  // header, once.
  OpenOrFail(OpenMode::kCreateAppend);
  if (int lock_error = file_->Lock(); lock_error != 0)
    Fail(FileOp::kOpen, lock_error);
  int64_t size = 0;
  if (int size_error = file_->Size(&size); size_error != 0)
    Fail(FileOp::kRead, size_error);
  if (size == 0) WriteHeader();
  Close();  // lets the lock go
  OpenOrFail(OpenMode::kAppend);
}

void ActivityLog::WriteHeader() {
  LocalTime now = io_.env.clock->Now();
  std::string stars = RepeatText("-*", 39);
  std::string header = stars + "\r\n" + "ZoRpY1.LOG * Activity log for " +
                       std::string(kCreditLine) + "\r\n" + std::string(13, ' ') +
                       "This log newly created on: " + DateText(now) + " at " +
                       zorpy::TimeText(now) + "..\r\n" + stars + "\r\n" + std::string(kLogRule) +
                       "\r\n";
  if (int error = file_->Write(header); error != 0)
    Fail(FileOp::kWrite, error);
}

void ActivityLog::Reopen() { OpenOrFail(OpenMode::kAppend); }

void ActivityLog::Close() {
  if (!file_) return;
  int error = file_->Close();
  file_.reset();
  if (error != 0) Fail(FileOp::kClose, error);
}

std::string ActivityLog::TimeText() { return zorpy::TimeText(io_.env.clock->Now()); }

void ActivityLog::Append(std::string_view line) {
  std::string whole(line);
  whole += "\r\n";
  if (int error = file_ ? file_->Write(whole) : EBADF; error != 0)
    Fail(FileOp::kWrite, error);
}

void ActivityLog::AppendAfterEnd(std::string_view line) {
  if (!file_ || failed_) return;
  std::string whole(line);
  whole += "\r\n";
  file_->Write(whole);  // a failure now is not told: the run is ending already
}

}  // namespace zorpy
