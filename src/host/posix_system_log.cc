#include "host/posix_system_log.h"

#include <syslog.h>
#include <unistd.h>

#include <cstdlib>

namespace zorpy {

std::string SystemLogMessage(std::string_view node_directory, std::string_view line) {
  std::string message(line);
  message += " (node directory ";
  message += node_directory;
  message += ')';
  return message;
}

PosixSystemLog::PosixSystemLog() {
  // getcwd rather than std::filesystem, whose code every start would page in.
  char* here = getcwd(nullptr, 0);
  node_directory_ = here ? here : "unknown";
  std::free(here);
  // The connection is made at the first report, if there ever is one.
  openlog("zorpy", LOG_PID, LOG_USER);
}

PosixSystemLog::~PosixSystemLog() { closelog(); }

void PosixSystemLog::Failure(std::string_view line) {
  syslog(LOG_USER | LOG_ERR, "%s", SystemLogMessage(node_directory_, line).c_str());
}

}  // namespace zorpy
