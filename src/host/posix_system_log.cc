#include "host/posix_system_log.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace zorpy {

namespace {

constexpr char kLogSocket[] = "/dev/log";
constexpr int kUserError = 8 * 1 + 3;  // LOG_USER | LOG_ERR

// "<11>Dec 26 02:30:00 zorpy[123]: message", as syslog(3) writes it, the
// month's name in English whatever the locale.
std::string Datagram(std::string_view tag, std::string_view message) {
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
  datagram += '[' + std::to_string(getpid()) + "]: ";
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

PosixSystemLog::PosixSystemLog(std::string_view tag) : tag_(tag) {
  // getcwd rather than std::filesystem, whose code every start would page in.
  char* here = getcwd(nullptr, 0);
  node_directory_ = here ? here : "unknown";
  std::free(here);
}

PosixSystemLog::~PosixSystemLog() {
  if (socket_ >= 0) close(socket_);
}

bool PosixSystemLog::Connect() {
  if (socket_ >= 0) return true;
  socket_ = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (socket_ < 0) return false;
  sockaddr_un address = {};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, kLogSocket, sizeof kLogSocket);
  if (connect(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(socket_);
    socket_ = -1;
    return false;
  }
  return true;
}

void PosixSystemLog::Failure(std::string_view line) {
  std::string datagram = Datagram(tag_, SystemLogMessage(node_directory_, line));
  // A daemon restarted since the last report has a new socket: one more try.
  for (int attempt = 0; attempt < 2 && Connect(); ++attempt) {
    if (send(socket_, datagram.data(), datagram.size(), MSG_DONTWAIT | MSG_NOSIGNAL) >= 0 ||
        errno == EAGAIN || errno == EWOULDBLOCK)
      return;  // sent, or dropped: the log cannot take it now
    close(socket_);
    socket_ = -1;
  }
}

}  // namespace zorpy
