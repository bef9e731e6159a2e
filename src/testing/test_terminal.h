// A pseudo-terminal for tests of the sysop's terminal: the console opens the
// slave by its path, the test types on the master and reads what was drawn,
// always through poll with a timeout. Neither end is inherited by a program
// the test runs, so closing the master hangs the terminal up.
#ifndef ZORPY_TESTING_TEST_TERMINAL_H_
#define ZORPY_TESTING_TEST_TERMINAL_H_

#include <termios.h>

#include <string>
#include <string_view>

namespace zorpy {

class TestTerminal {
 public:
  explicit TestTerminal(int rows = 25, int columns = 80);
  ~TestTerminal();
  TestTerminal(const TestTerminal&) = delete;
  TestTerminal& operator=(const TestTerminal&) = delete;

  const std::string& path() const { return path_; }
  int slave() const { return slave_; }
  int master() const { return master_; }

  // Everything drawn since the last read: a marker is written to the slave
  // behind it and read back, so no wait is needed to know it is complete.
  std::string Drain();
  // Reads until `text` has arrived or a few seconds have passed; returns
  // everything read.
  std::string ReadUntil(std::string_view text);
  // Keys typed on the terminal.
  void Type(std::string_view keys);
  void Resize(int rows, int columns);
  // Hangs up: the master end goes away.
  void CloseMaster();

  termios Settings() const;

 private:
  int master_ = -1;
  int slave_ = -1;
  std::string path_;
};

bool SameSettings(const termios& a, const termios& b);

// A pipe; both ends are closed on destruction unless closed before.
struct TestPipe {
  TestPipe();
  ~TestPipe();
  void CloseWriter();
  // Whatever is readable now, without waiting.
  std::string ReadNow();
  int reader = -1;
  int writer = -1;
};

}  // namespace zorpy

#endif  // ZORPY_TESTING_TEST_TERMINAL_H_
