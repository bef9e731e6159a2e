#include "host/posix_system_log.h"

#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "testing/test_temp_dir.h"

namespace zorpy {
namespace {

TEST(PosixSystemLogTest, AReportNamesTheNodeDirectoryItCameFrom) {
  EXPECT_EQ(SystemLogMessage("/srv/bbs/node 2", "* Error 5 opening ZORPY1.LOG - Program Aborted!"),
            "* Error 5 opening ZORPY1.LOG - Program Aborted! (node directory /srv/bbs/node 2)");
  // The node directory is where the door was started, taken at once.
  PosixSystemLog log;
  EXPECT_EQ(log.node_directory(), std::filesystem::current_path().string());
}

// A log daemon's datagram socket, which this side reads or leaves unread.
class Daemon {
 public:
  explicit Daemon(const std::string& path) {
    fd_ = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    bound_ = bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  ~Daemon() { close(fd_); }
  bool bound() const { return bound_; }
  // The next datagram waiting, or "" when none is.
  std::string Take() {
    char buffer[4096];
    ssize_t n = recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
    return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : "";
  }
  // Fills the socket's queue from a client of its own, as a stalled daemon
  // leaves it; the datagrams it took.
  int Fill(const std::string& path) {
    int client = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    int sent = 0;
    if (connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
      while (send(client, "filler", 6, MSG_DONTWAIT) == 6) ++sent;
    }
    close(client);
    return sent;
  }

 private:
  int fd_ = -1;
  bool bound_ = false;
};

TEST(PosixSystemLogTest, AReportGoesAsSyslogFramesItAndIsDroppedWhenTheSocketIsFull) {
  TempDir dir;
  const std::string path = dir.path() + "/log";
  Daemon daemon(path);
  ASSERT_TRUE(daemon.bound());
  PosixSystemLog log("zorpy-wall", "wall directory /srv/wall", path);
  log.Failure("* Error 5 opening ZORPY1.LCK - Program Aborted!");
  std::string got = daemon.Take();
  const std::string tail = " zorpy-wall[" + std::to_string(getpid()) +
                           "]: * Error 5 opening ZORPY1.LCK - Program Aborted! (wall directory "
                           "/srv/wall)";
  EXPECT_TRUE(got.starts_with("<11>")) << got;
  EXPECT_TRUE(got.ends_with(tail)) << got;
  EXPECT_EQ(got.size(), 4 + 15 + tail.size()) << "<11>, then Mmm dd hh:mm:ss: " << got;

  // Stalled: the reports are dropped, and not one waits for room. A child
  // makes them, so that one that waited would be seen, not hang the test.
  int filled = daemon.Fill(path);
  ASSERT_GT(filled, 0);
  pid_t child = fork();
  if (child == 0) {
    for (int i = 0; i < 100; ++i) log.Failure("dropped");
    _exit(0);
  }
  ASSERT_GT(child, 0);
  int status = -1;
  for (int waited = 0; waited < 10000 && waitpid(child, &status, WNOHANG) == 0; waited += 10)
    poll(nullptr, 0, 10);
  if (!WIFEXITED(status)) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    FAIL() << "a report waited on the full socket";
  }
  int queued = 0;
  while (!daemon.Take().empty()) ++queued;
  EXPECT_EQ(queued, filled);

  // Room again: the next report goes.
  log.Failure("after");
  EXPECT_TRUE(daemon.Take().ends_with("]: after (wall directory /srv/wall)"));

  // No daemon at all: nothing to send to, and nothing waits either.
  PosixSystemLog nowhere("zorpy", "", dir.path() + "/none");
  nowhere.Failure("lost");
}

}  // namespace
}  // namespace zorpy
