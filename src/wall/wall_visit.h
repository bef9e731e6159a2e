// What the wall's commands share with the door flow that runs them: the
// layer, the door's activity log, the door's AuthorName and LastKey, and the
// sysop's choice of how many earlier one-liners the reader shows.
#ifndef ZORPY_WALL_WALL_VISIT_H_
#define ZORPY_WALL_WALL_VISIT_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "io/layer.h"

namespace zorpy {

// The activity log as the wall sees it. Append writes one whole line (the
// line end is added) or ends the run as a failed file operation.
// AppendAfterEnd is for the lines that tell how something the run's end cut
// short went: written as Append writes them where the log can still take
// them, and a failure is not told (the run is already ending, for a reason
// told already), nor tried where the log itself failed.
class WallLog {
 public:
  virtual ~WallLog() = default;
  virtual std::string TimeText() = 0;  // the log's time stamp, HH:MM
  virtual void Append(std::string_view line) = 0;
  virtual void AppendAfterEnd(std::string_view line) = 0;
};

struct WallVisit {
  Layer& io;
  WallLog& log;
  std::string& AuthorName;
  uint8_t& LastKey;
  int HistoryShown = 0;  // ZORPY_HISTORY: 0 is the reader without its page
};

}  // namespace zorpy

#endif  // ZORPY_WALL_WALL_VISIT_H_
