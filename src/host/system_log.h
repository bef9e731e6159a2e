// The system log, where the door's one-line failure reports go besides the
// sysop's screen: under a board, standard error is the caller's screen and
// the board keeps only the exit code, so this is where the sysop finds why.
#ifndef ZORPY_HOST_SYSTEM_LOG_H_
#define ZORPY_HOST_SYSTEM_LOG_H_

#include <string_view>

namespace zorpy {

class SystemLog {
 public:
  virtual ~SystemLog() = default;

  // Records one failure report, a single line without its line end.
  virtual void Failure(std::string_view line) = 0;
};

}  // namespace zorpy

#endif  // ZORPY_HOST_SYSTEM_LOG_H_
