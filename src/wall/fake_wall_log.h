// The activity log as the wall sees it, for tests: each line is appended
// whole, with one write, to ZORPY1.LOG through the layer's files, as the
// door's log does; the time stamp is the layer's clock as HH:MM. A failed
// write ends the run as a failed file operation.
#ifndef ZORPY_WALL_FAKE_WALL_LOG_H_
#define ZORPY_WALL_FAKE_WALL_LOG_H_

#include <string>
#include <string_view>

#include "io/layer.h"
#include "wall/wall_visit.h"

namespace zorpy {

class FakeWallLog : public WallLog {
 public:
  explicit FakeWallLog(Layer& io) : io_(io) {}

  std::string TimeText() override;
  void Append(std::string_view line) override;

 private:
  Layer& io_;
  File file_;
};

}  // namespace zorpy

#endif  // ZORPY_WALL_FAKE_WALL_LOG_H_
