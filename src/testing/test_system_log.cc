/*
 * Lets a test read what a program sends to /dev/log. The constructor asks Available(), whose trial
 * run happens once per process, and binds a datagram socket in a temporary directory. Program()
 * and Arguments() belong together: they give the command line, built by Command(), that mounts the
 * socket over /dev/log and then becomes the program. Lines() empties the socket through Plain().
 * Unwatched, program and arguments pass through unchanged.
 */
#include "testing/test_system_log.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>

namespace zorpy {

namespace {

namespace fs = std::filesystem;

constexpr char kUnshare[] = "/usr/bin/unshare";

// Run as `sh -c kSetUp sh UPPER WORK PTS SOCKET PROGRAM ARGUMENTS...`: /dev
// gets a writable layer of the namespace's own (the machine's /dev is never
// touched), its terminals' mount moved back in, and the socket bound over
// /dev/log there.
constexpr char kSetUp[] =
    "set -e; mount --bind /dev/pts \"$3\"; "
    "mount -t overlay overlay -o \"lowerdir=/dev,upperdir=$1,workdir=$2\" /dev; "
    "mount --move \"$3\" /dev/pts; rm -f /dev/log; : > /dev/log; mount --bind \"$4\" /dev/log; "
    "shift 4; exec \"$@\"";

// The path must leave room for its NUL, which the copy of size() + 1 bytes takes along.
sockaddr_un AddressOf(const std::string& path) {
  sockaddr_un address = {};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) throw std::runtime_error("socket path too long");
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return address;
}

// "<11>Dec 26 02:30:00 zorpy-node[123]: text" as "<11> zorpy-node: text".
std::string Plain(const std::string& datagram) {
  size_t priority_end = datagram.find('>');
  // The time stamp and the blank after it are 16 characters: with '>' at 3, as in "<11>Dec 26
  // 02:30:00 zorpy-node[123]: text", the tag starts at 20.
  size_t tag = priority_end == std::string::npos ? 0 : priority_end + 1 + 16;
  size_t colon = datagram.find(": ", tag);
  if (priority_end == std::string::npos || tag >= datagram.size() || colon == std::string::npos)
    return datagram;
  std::string name = datagram.substr(tag, colon - tag);
  name = name.substr(0, name.find('['));
  return datagram.substr(0, priority_end + 1) + " " + name + datagram.substr(colon);
}

}  // namespace

TestSystemLog::TestSystemLog(Daemon daemon) : watched_(Available()) {
  // The overlay's two layers, which overlayfs wants on one file system, and a place to keep the
  // /dev/pts mount while /dev is being covered.
  for (const char* part : {"upper", "work", "pts"}) fs::create_directory(dir_.path() + "/" + part);
  std::string path = dir_.path() + "/log";
  socket_ = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  sockaddr_un address = AddressOf(path);
  if (socket_ < 0 || bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
    throw std::runtime_error("cannot bind the test's log socket");
  if (daemon == Daemon::kStalled) {
    // Full, as a daemon that stopped reading leaves it: a sender that waits
    // for room waits for ever.
    int sender = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const char filler[] = "<11>Jan  1 00:00:00 filler: the log is full";
    // Sends until one is refused for want of room; without MSG_DONTWAIT that last send would block
    // here. Lines() on such a log would take the fillers out and make room again.
    while (sendto(sender, filler, sizeof filler, MSG_DONTWAIT,
                  reinterpret_cast<sockaddr*>(&address), sizeof address) >= 0) {
    }
    int error = errno;
    close(sender);
    if (error != EAGAIN && error != EWOULDBLOCK)
      throw std::runtime_error("cannot fill the test's log socket");
  } else if (daemon == Daemon::kGone) {
    // The socket's file stays, with nobody behind it: a sender is refused.
    close(socket_);
    // Keeps Lines() and the destructor off a descriptor number that may since belong to something
    // else.
    socket_ = -1;
  }
}

TestSystemLog::~TestSystemLog() {
  if (socket_ >= 0) close(socket_);
}

bool TestSystemLog::Available(std::string* why_not) {
  // -1 until the first call, then 0 or 1 for the rest of the process, with the reason kept beside
  // it.
  static int known = -1;
  static std::string reason;
  if (known < 0) {
    known = 0;
    if (geteuid() != 0) {
      reason = "not root: no mount namespace for a log of the test's own";
    } else if (access(kUnshare, X_OK) != 0) {
      reason = "no unshare(1) (Debian package util-linux)";
    } else {
      TempDir trial;
      for (const char* part : {"upper", "work", "pts"})
        fs::create_directory(trial.path() + "/" + part);
      // A plain file stands in for the socket, since a bind mount only needs something to exist
      // there.
      trial.Write("log", "");
      std::vector<std::string> words = Command(trial.path(), "/bin/true", {});
      std::vector<char*> argv;
      for (std::string& word : words) argv.push_back(word.data());
      argv.push_back(nullptr);
      pid_t pid = fork();
      if (pid == 0) {
        execv(argv[0], argv.data());
        // Reached only when execv failed; _exit skips the exit handlers and stdio buffers copied
        // from the parent, and 127 makes the trial count as failed.
        _exit(127);
      }
      int status = 0;
      known = pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
              WEXITSTATUS(status) == 0;
      if (!known) reason = "unshare with an overlay on /dev failed here";
    }
  }
  if (why_not) *why_not = reason;
  return known == 1;
}

std::vector<std::string> TestSystemLog::Command(const std::string& dir, const std::string& binary,
                                                const std::vector<std::string>& arguments) {
  // The second "sh" is the script's $0, so the four paths are $1 to $4 and, after its "shift 4",
  // "$@" is the binary with its arguments. Keep this order in step with kSetUp.
  std::vector<std::string> words = {
      kUnshare, "--mount", "--propagation", "private", "--", "/bin/sh", "-c", kSetUp, "sh",
      dir + "/upper", dir + "/work", dir + "/pts", dir + "/log", binary};
  words.insert(words.end(), arguments.begin(), arguments.end());
  return words;
}

std::string TestSystemLog::Program(const std::string& binary) const {
  return watched_ ? kUnshare : binary;
}

std::vector<std::string> TestSystemLog::Arguments(const std::string& binary,
                                                  const std::vector<std::string>& arguments) const {
  if (!watched_) return arguments;
  std::vector<std::string> words = Command(dir_.path(), binary, arguments);
  // Program() already names unshare, so it must not come again as the first argument.
  words.erase(words.begin());
  return words;
}

std::string TestSystemLog::Lines() {
  char buffer[4096];
  while (watched_ && socket_ >= 0) {
    // One recv takes one datagram, which becomes one line; anything past 4096 bytes of it is lost.
    // An empty queue gives an error at once and ends the loop.
    ssize_t got = recv(socket_, buffer, sizeof buffer, MSG_DONTWAIT);
    if (got < 0) break;
    (lines_ += Plain(std::string(buffer, static_cast<size_t>(got)))) += '\n';
  }
  return lines_;
}

}  // namespace zorpy
