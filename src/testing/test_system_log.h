// The system log as a program under test reaches it: a datagram socket of
// this process's own, bound over /dev/log in a private mount namespace that
// the program is started in (through unshare(1), so only as root), so that
// what it logs is read here, or left unread as a stalled log daemon leaves
// it, or refused as a log socket with no daemon behind it. Where that cannot
// be done here, the program starts as it is and nothing logged is seen.
#ifndef ZORPY_TESTING_TEST_SYSTEM_LOG_H_
#define ZORPY_TESTING_TEST_SYSTEM_LOG_H_

#include <string>
#include <vector>

#include "testing/test_temp_dir.h"

namespace zorpy {

class TestSystemLog {
 public:
  enum class Daemon { kReads, kStalled, kGone };
  explicit TestSystemLog(Daemon daemon = Daemon::kReads);
  ~TestSystemLog();
  TestSystemLog(const TestSystemLog&) = delete;
  TestSystemLog& operator=(const TestSystemLog&) = delete;

  // Programs can be started beside a log of the test's own here (as root,
  // with unshare and overlay mounts); else why not, for GTEST_SKIP.
  static bool Available(std::string* why_not = nullptr);
  bool watched() const { return watched_; }

  // The program and arguments that start `binary` with `arguments` beside
  // this log, for DoorProcess: the same process, its working directory,
  // descriptors and environment as given. Unwatched, the two as they are.
  std::string Program(const std::string& binary) const;
  std::vector<std::string> Arguments(const std::string& binary,
                                     const std::vector<std::string>& arguments) const;

  // Every line received so far, each as "<priority> tag: message\n" with
  // the time stamp and the process id left out ("<11> zorpy-node: ...");
  // empty when unwatched.
  std::string Lines();

 private:
  // The unshare(1) command line for `binary` over the files in `dir`.
  static std::vector<std::string> Command(const std::string& dir, const std::string& binary,
                                          const std::vector<std::string>& arguments);

  TempDir dir_;
  bool watched_;
  int socket_ = -1;
  std::string lines_;
};

}  // namespace zorpy

#endif  // ZORPY_TESTING_TEST_SYSTEM_LOG_H_
