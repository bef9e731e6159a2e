// The system log, facility user, priority err, each line tagged with the
// program's name and process id, as syslog(3) sends it, but never waiting:
// a line the log's socket cannot take now (its daemon stalled) is dropped.
// Each report names the node directory, the working directory when the log
// is made, since many nodes log to one place.
#ifndef ZORPY_HOST_POSIX_SYSTEM_LOG_H_
#define ZORPY_HOST_POSIX_SYSTEM_LOG_H_

#include <string>
#include <string_view>

#include "host/system_log.h"

namespace zorpy {

// The message a failure report `line` from `node_directory` is logged as.
std::string SystemLogMessage(std::string_view node_directory, std::string_view line);

class PosixSystemLog : public SystemLog {
 public:
  // `tag` names the program in the log: "zorpy", "zorpy-node".
  explicit PosixSystemLog(std::string_view tag = "zorpy");
  ~PosixSystemLog() override;
  PosixSystemLog(const PosixSystemLog&) = delete;
  PosixSystemLog& operator=(const PosixSystemLog&) = delete;

  void Failure(std::string_view line) override;

  const std::string& node_directory() const { return node_directory_; }

 private:
  // The log's socket, connected at the first report, if there ever is one.
  bool Connect();

  std::string tag_;
  std::string node_directory_;
  int socket_ = -1;
};

}  // namespace zorpy

#endif  // ZORPY_HOST_POSIX_SYSTEM_LOG_H_
