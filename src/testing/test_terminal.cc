/*
 * Gives tests a pseudo-terminal and a pipe whose reads cannot hang on a silent writer. The test
 * holds both ends of the terminal: it types into the master, and what is written to the slave
 * comes out of the master through ReadUntil(). Drain() builds on that by sending a marker through
 * the slave behind earlier output.
 */
#include "testing/test_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

namespace zorpy {

namespace {

// Bounds each wait for more bytes, not a whole ReadUntil(), which starts afresh after every piece.
constexpr int kTimeoutMs = 3000;
// Has no line feed, which the terminal's output processing could turn into CR LF and so hide the
// marker from the search.
constexpr std::string_view kMarker = "\x1f<drained>\x1f";

void WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n <= 0) throw std::runtime_error("test terminal: write failed");
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

}  // namespace

TestTerminal::TestTerminal(int rows, int columns) {
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  char name[256] = {};
  if (openpty(&master_, &slave_, name, nullptr, &size) != 0)
    throw std::runtime_error("test terminal: openpty failed");
  // A child that kept a copy of the master would keep the terminal alive after CloseMaster().
  fcntl(master_, F_SETFD, FD_CLOEXEC);
  fcntl(slave_, F_SETFD, FD_CLOEXEC);
  path_ = name;
}

TestTerminal::~TestTerminal() {
  CloseMaster();
  close(slave_);
}

std::string TestTerminal::ReadUntil(std::string_view text) {
  std::string got;
  // Searches all that was read so far, so a text split between two reads is still found. A
  // timeout, an error or the end of input also stops the loop, so callers must check that the text
  // is there.
  while (got.find(text) == std::string::npos) {
    pollfd watch{master_, POLLIN, 0};
    if (poll(&watch, 1, kTimeoutMs) != 1) break;
    char buffer[4096];
    ssize_t n = read(master_, buffer, sizeof buffer);
    if (n <= 0) break;
    got.append(buffer, static_cast<size_t>(n));
  }
  return got;
}

std::string TestTerminal::Drain() {
  WriteAll(slave_, kMarker);
  std::string got = ReadUntil(kMarker);
  size_t at = got.find(kMarker);
  if (at == std::string::npos) throw std::runtime_error("test terminal: no marker");
  // Output that arrived behind the marker is kept, not lost.
  return got.substr(0, at) + got.substr(at + kMarker.size());
}

void TestTerminal::Type(std::string_view keys) { WriteAll(master_, keys); }

void TestTerminal::Resize(int rows, int columns) {
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  // The kernel tells the terminal's foreground process group with SIGWINCH when the size changes.
  ioctl(master_, TIOCSWINSZ, &size);
}

void TestTerminal::CloseMaster() {
  if (master_ >= 0) close(master_);
  // Makes a second call harmless, such as the destructor's after a test has hung up.
  master_ = -1;
}

termios TestTerminal::Settings() const {
  // Zeroed first, so a failing tcgetattr yields all zeros, not leftover stack bytes.
  termios settings{};
  tcgetattr(slave_, &settings);
  return settings;
}

bool SameSettings(const termios& a, const termios& b) {
  // Compared field by field, as padding in the struct could differ between equal settings.
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag &&
         a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
         std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 &&
         cfgetispeed(&a) == cfgetispeed(&b) && cfgetospeed(&a) == cfgetospeed(&b);
}

TestPipe::TestPipe() {
  int ends[2];
  if (pipe(ends) != 0) throw std::runtime_error("test pipe: pipe failed");
  reader = ends[0];
  writer = ends[1];
}

TestPipe::~TestPipe() {
  CloseWriter();
  close(reader);
}

void TestPipe::CloseWriter() {
  if (writer >= 0) close(writer);
  writer = -1;
}

std::string TestPipe::ReadNow() {
  std::string got;
  for (;;) {
    pollfd watch{reader, POLLIN, 0};
    // A closed writer makes poll return 1 with only POLLHUP once the pipe is empty, so POLLIN is
    // checked as well.
    if (poll(&watch, 1, 0) != 1 || !(watch.revents & POLLIN)) break;
    char buffer[4096];
    ssize_t n = read(reader, buffer, sizeof buffer);
    if (n <= 0) break;
    got.append(buffer, static_cast<size_t>(n));
  }
  return got;
}

}  // namespace zorpy
