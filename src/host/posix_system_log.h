// The system log: facility user, priority err, each line tagged with the
// program's name and process id, sent to the log daemon's datagram socket
// (/dev/log) as syslog(3) sends it, but never waiting: syslog(3) blocks for
// as long as a stalled daemon leaves its socket full, and a door must still
// answer a hang-up then. A report that cannot go at once is dropped. Each
// report names the directory it came from, since many nodes log to one
// place: for the door, the node directory, its working directory when the
// log is made.
#ifndef ZORPY_HOST_POSIX_SYSTEM_LOG_H_
#define ZORPY_HOST_POSIX_SYSTEM_LOG_H_

#include <sys/types.h>

#include <string>
#include <string_view>

#include "host/system_log.h"

namespace zorpy {

// The message a failure report `line` from `node_directory` is logged as.
std::string SystemLogMessage(std::string_view node_directory, std::string_view line);

class PosixSystemLog : public SystemLog {
 public:
  // The door's, or the launcher's (`tag` "zorpy-node"): each report names
  // the node directory, the working directory when the log is made.
  explicit PosixSystemLog(std::string_view tag = "zorpy");
  // Tagged `tag`, each report followed by " (" `about` ")", sent to the
  // socket at `socket_path`.
  PosixSystemLog(std::string tag, std::string about, std::string socket_path = "/dev/log");
  ~PosixSystemLog() override;
  PosixSystemLog(const PosixSystemLog&) = delete;
  PosixSystemLog& operator=(const PosixSystemLog&) = delete;

  void Failure(std::string_view line) override;

  const std::string& node_directory() const { return node_directory_; }

 private:
  // Connects to the daemon's socket, without waiting; false when it cannot.
  bool Connect();
  void Disconnect();

  std::string tag_;
  std::string about_;
  std::string node_directory_;
  std::string socket_path_;
  pid_t pid_;
  int fd_ = -1;
  bool stream_ = false;  // a daemon listening on a stream socket
};

}  // namespace zorpy

#endif  // ZORPY_HOST_POSIX_SYSTEM_LOG_H_
