// The activity log as the wall sees it, for tests: it keeps the appended lines
// in memory, stamps them with the layer's clock as HH:MM, and can make an
// append fail as a failed write of ZORPY1.LOG, which ends the run and keeps
// the lines appended after it out, as the log does.
#ifndef ZORPY_TESTING_FAKE_WALL_LOG_H_
#define ZORPY_TESTING_FAKE_WALL_LOG_H_

#include <string>
#include <string_view>
#include <vector>

#include "io/layer.h"
#include "wall/wall_visit.h"

namespace zorpy {

class FakeWallLog : public WallLog {
 public:
  explicit FakeWallLog(Layer& io) : io_(io) {}

  // The nth Append from now (counted from 1) fails with `error`, keeping
  // nothing of its line.
  void FailAppend(int error, int nth = 1);

  std::string TimeText() override;
  void Append(std::string_view line) override;
  void AppendAfterEnd(std::string_view line) override;

  // The lines as the log file would hold them, each ended by CR LF.
  std::string Text() const;

  std::vector<std::string> lines;

 private:
  Layer& io_;
  int fail_error_ = 0;
  int appends_to_failure_ = 0;
  bool failed_ = false;
};

}  // namespace zorpy

#endif  // ZORPY_TESTING_FAKE_WALL_LOG_H_
