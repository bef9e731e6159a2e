#include "host/posix_system_log.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace zorpy {

namespace {

constexpr int kUserError = 1 * 8 + 3;  // facility user, priority err

std::string WorkingDirectory() {
  // getcwd rather than std::filesystem, whose code every start would page in.
  char* here = getcwd(nullptr, 0);
  std::string directory = here ? here : "unknown";
  std::free(here);
  return directory;
}

// "<11>Dec 26 02:30:00 zorpy[123]: message", as syslog(3) frames it for the
// local socket, the month's name in English whatever the locale.
std::string Datagram(std::string_view tag, pid_t pid, std::string_view message) {
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  time_t now = time(nullptr);
  struct tm local = {};
  localtime_r(&now, &local);
  char head[64];
  std::snprintf(head, sizeof head, "<%d>%s %2d %02d:%02d:%02d ", kUserError,
                kMonths[local.tm_mon % 12], local.tm_mday, local.tm_hour, local.tm_min,
                local.tm_sec);
  std::string datagram = head;
  datagram += tag;
  datagram += '[' + std::to_string(pid) + "]: ";
  datagram += message;
  return datagram;
}

}  // namespace

std::string SystemLogMessage(std::string_view node_directory, std::string_view line) {
  std::string message(line);
  message += " (node directory ";
  message += node_directory;
  message += ')';
  return message;
}

PosixSystemLog::PosixSystemLog(std::string_view tag)
    : PosixSystemLog(std::string(tag), "") {
  node_directory_ = WorkingDirectory();
}

PosixSystemLog::PosixSystemLog(std::string tag, std::string about, std::string socket_path)
    : tag_(std::move(tag)),
      about_(std::move(about)),
      socket_path_(std::move(socket_path)),
      pid_(getpid()) {}

PosixSystemLog::~PosixSystemLog() { Disconnect(); }

// The connection is made at the first report, if there ever is one.
bool PosixSystemLog::Connect() {
  if (fd_ >= 0) return true;
  sockaddr_un address = {};
  address.sun_family = AF_UNIX;
  if (socket_path_.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, socket_path_.c_str(), socket_path_.size() + 1);
  for (int type : {SOCK_DGRAM, SOCK_STREAM}) {
    fd_ = socket(AF_UNIX, type | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd_ < 0) return false;
    // A local socket's connect never waits: a full listening queue is EAGAIN.
    if (connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
      stream_ = type == SOCK_STREAM;
      return true;
    }
    int error = errno;
    Disconnect();
    if (error != EPROTOTYPE) return false;
  }
  return false;
}

void PosixSystemLog::Disconnect() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

void PosixSystemLog::Failure(std::string_view line) {
  std::string message =
      node_directory_.empty() ? std::string(line) : SystemLogMessage(node_directory_, line);
  if (!about_.empty()) message += " (" + about_ + ")";
  std::string datagram = Datagram(tag_, pid_, message);
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (!Connect()) return;
    // A stream's messages are ended by a NUL, as syslog(3) ends them.
    size_t size = datagram.size() + (stream_ ? 1 : 0);
    ssize_t sent = send(fd_, datagram.c_str(), size, MSG_DONTWAIT | MSG_NOSIGNAL);
    if (sent == static_cast<ssize_t>(size)) return;
    int error = sent < 0 ? errno : EPIPE;
    // No room now: the report is dropped rather than waited for. A stream
    // cut part way through a message is no use any longer.
    if (error == EAGAIN || error == EWOULDBLOCK || error == ENOBUFS) {
      if (stream_ && sent > 0) Disconnect();
      return;
    }
    // The daemon went (it may have been restarted): connect once more.
    Disconnect();
  }
}

}  // namespace zorpy
