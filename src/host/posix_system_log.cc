#include "host/posix_system_log.h"

#include <syslog.h>

#include <filesystem>
#include <system_error>

namespace zorpy {

std::string SystemLogMessage(std::string_view node_directory, std::string_view line) {
  std::string message(line);
  message += " (node directory ";
  message += node_directory;
  message += ')';
  return message;
}

PosixSystemLog::PosixSystemLog() {
  std::error_code error;
  std::filesystem::path here = std::filesystem::current_path(error);
  node_directory_ = error ? std::string("unknown") : here.string();
  // The connection is made at the first report, if there ever is one.
  openlog("zorpy", LOG_PID, LOG_USER);
}

PosixSystemLog::~PosixSystemLog() { closelog(); }

void PosixSystemLog::Failure(std::string_view line) {
  syslog(LOG_USER | LOG_ERR, "%s", SystemLogMessage(node_directory_, line).c_str());
}

}  // namespace zorpy
