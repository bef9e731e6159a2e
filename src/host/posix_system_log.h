// The system log through syslog(3): facility user, tag "zorpy" with the
// process id, priority err. Each report names the node directory, the
// working directory when the log is made, since many nodes log to one place.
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
  PosixSystemLog();
  ~PosixSystemLog() override;
  PosixSystemLog(const PosixSystemLog&) = delete;
  PosixSystemLog& operator=(const PosixSystemLog&) = delete;

  void Failure(std::string_view line) override;

  const std::string& node_directory() const { return node_directory_; }

 private:
  std::string node_directory_;
};

}  // namespace zorpy

#endif  // ZORPY_HOST_POSIX_SYSTEM_LOG_H_
