/*
 * Opens a line of the chosen kind and plays the caller on it. A socket pair or pseudo-terminal
 * carries both directions, so each side's two fields share one descriptor, while pipes need four.
 * The reading helpers poll first, so a silent door ends the wait instead of hanging the test.
 */
#include "testing/test_line_ends.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace zorpy {

namespace {
// Bounds each poll, not a whole CallerReads, which starts the time afresh after every chunk.
constexpr int kTimeoutMs = 5000;
}

LineEnds::LineEnds(LineKind kind) {
  switch (kind) {
    case LineKind::kSocket: {
      name = "socket";
      int fds[2];
      if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
        throw std::runtime_error("socketpair failed");
      door_in = door_out = fds[0];
      caller_read = caller_write = fds[1];
      break;
    }
    case LineKind::kPty: {
      name = "pty";
      int master = -1, slave = -1;
      // Null settings leave the system's defaults, under which the terminal echoes, so CallerReads
      // may also return what the caller wrote.
      if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0)
        throw std::runtime_error("openpty failed");
      door_in = door_out = slave;
      caller_read = caller_write = master;
      break;
    }
    case LineKind::kPipes: {
      name = "pipe";
      int to_door[2], from_door[2];
      if (pipe2(to_door, O_CLOEXEC) != 0 || pipe2(from_door, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
      door_in = to_door[0];
      caller_write = to_door[1];
      door_out = from_door[1];
      caller_read = from_door[0];
      break;
    }
  }
}

LineEnds::~LineEnds() {
  for (int fd : {door_in, door_out, caller_read, caller_write}) Close(fd);
}

void LineEnds::Close(int fd) {
  if (fd < 0) return;
  close(fd);
  // On a socket whose door end is 5, Close(5) sets both door_in and door_out to -1.
  for (int* field : {&door_in, &door_out, &caller_read, &caller_write})
    if (*field == fd) *field = -1;
}

void CallerWrites(const LineEnds& ends, std::string_view bytes) {
  while (!bytes.empty()) {
    // A write may take only part of the bytes; the loop sends the rest.
    ssize_t n = write(ends.caller_write, bytes.data(), bytes.size());
    if (n <= 0) throw std::runtime_error("the caller cannot write");
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

std::string CallerReads(const LineEnds& ends, size_t count) {
  std::string got;
  // The count is a minimum: with 3 asked for and 10 bytes waiting, all 10 come back.
  while (got.size() < count) {
    struct pollfd readable = {ends.caller_read, POLLIN, 0};
    if (poll(&readable, 1, kTimeoutMs) <= 0) break;
    char buffer[4096];
    ssize_t n = read(ends.caller_read, buffer, sizeof buffer);
    if (n <= 0) break;
    got.append(buffer, static_cast<size_t>(n));
  }
  return got;
}

bool CallerSeesEnd(const LineEnds& ends) {
  struct pollfd readable = {ends.caller_read, POLLIN, 0};
  if (poll(&readable, 1, kTimeoutMs) <= 0) return false;
  char byte;
  // Takes a byte when one is waiting and answers false, so pending output must be read first.
  return read(ends.caller_read, &byte, 1) <= 0;
}

void AwaitDoorInput(const LineEnds& ends) {
  struct pollfd readable = {ends.door_in, POLLIN, 0};
  // Consumes nothing, and a timeout passes silently.
  poll(&readable, 1, kTimeoutMs);
}

}  // namespace zorpy
