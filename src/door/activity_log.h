// ZORPY1.LOG, the activity log the sysop reads: created with its header when
// missing or empty, else only appended to (readable or not), a whole line
// per write (so lines from several nodes never interleave), and kept open
// for the run. Any failure ends the run at once; the lines written after the
// run's end (AppendAfterEnd) are written only where the log has not failed.
#ifndef ZORPY_DOOR_ACTIVITY_LOG_H_
#define ZORPY_DOOR_ACTIVITY_LOG_H_

#include <memory>
#include <string>
#include <string_view>

#include "io/char_codes.h"
#include "io/failure_report.h"
#include "io/layer.h"
#include "wall/wall_visit.h"

namespace zorpy {

inline constexpr std::string_view kLogName = "ZORPY1.LOG";
// The line of 78 ─ that closes the header and each caller's entries.
inline const std::string kLogRule(78, kSingleRule);

class ActivityLog : public WallLog {
 public:
  explicit ActivityLog(Layer& io) : io_(io) {}

  // Opens the log for appending, with its header when missing or empty.
  void Open();
  // Opens the existing log for appending again after Close.
  void Reopen();
  void Close();

  std::string TimeText() override;
  void Append(std::string_view line) override;
  void AppendAfterEnd(std::string_view line) override;

 private:
  [[noreturn]] void Fail(FileOp op, int error);
  void OpenOrFail(OpenMode mode);
  void WriteHeader();

  Layer& io_;
  std::unique_ptr<File> file_;  // none before Open and after Close
  bool failed_ = false;         // an operation on the log failed
};

}  // namespace zorpy

#endif  // ZORPY_DOOR_ACTIVITY_LOG_H_
