// Two FidoNet-style systems on loopback for the tests, as two boards' own
// mail software runs them: each a scratch tree with a crashmail
// configuration (its FSX_DAT echo area in *.msg format, the other system as
// its one link, packet and session passwords set) and a binkd that listens
// on 127.0.0.1 at a port picked free at run time (another one, should a
// program take it before binkd can). A is 21:1/100, B is
// 21:1/101. Every program runs bounded in time; a binkd started here is
// stopped by the pid it was started with, whatever happens.
#ifndef ZORPY_TESTING_TEST_FTN_SYSTEMS_H_
#define ZORPY_TESTING_TEST_FTN_SYSTEMS_H_

#include <string>
#include <vector>

#include "testing/test_temp_dir.h"

namespace zorpy {

struct FtnSystem {
  std::string name;     // "A" or "B"
  std::string address;  // "21:1/100"
  std::string root;     // its tree
  std::string area;     // the FSX_DAT area's directory
  std::string bad;      // the BAD area's, where duplicates and strays go
  std::string crashmail_prefs;
  std::string binkd_config;
  int port = 0;         // where its binkd listens
};

class FtnSystems {
 public:
  // Both systems, their trees and configurations made; nothing runs yet.
  FtnSystems();
  ~FtnSystems();
  FtnSystems(const FtnSystems&) = delete;
  FtnSystems& operator=(const FtnSystems&) = delete;

  // crashmail and binkd are installed (Debian packages crashmail, binkd).
  static bool Installed();

  FtnSystem& a() { return a_; }
  FtnSystem& b() { return b_; }

  // One round of echomail from `from` to `to`: crashmail SCAN on `from`, a
  // binkd session from `from` to `to`'s binkd (started for it and stopped
  // after), crashmail TOSS on `to`. False when a step fails, with what the
  // programs said in *why; a scan that finds nothing to send is no failure.
  bool Carry(FtnSystem& from, FtnSystem& to, std::string* why);

 private:
  // One step of Carry, each bounded in time; false with *why as above:
  // crashmail's `command` (SCAN, TOSS) on `system`, and the binkd call.
  bool Crashmail(FtnSystem& system, const std::string& command, std::string* why);
  bool Call(FtnSystem& from, FtnSystem& to, std::string* why);

  // Writes both binkd configurations for the ports the systems have now.
  void WriteBinkdConfigs();
  // Runs the program to its end within `timeout_ms`, its output into `log`;
  // false when it cannot start, is killed for its time, or fails.
  bool Run(const std::vector<std::string>& argv, const std::string& log, int timeout_ms,
           std::string* why);

  TempDir dir_;
  FtnSystem a_;
  FtnSystem b_;
  int server_pid_ = -1;  // a binkd listening, while a call runs
};

}  // namespace zorpy

#endif  // ZORPY_TESTING_TEST_FTN_SYSTEMS_H_
