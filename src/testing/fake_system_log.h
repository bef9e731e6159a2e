// The system log for tests: keeps every failure report in order.
#ifndef ZORPY_TESTING_FAKE_SYSTEM_LOG_H_
#define ZORPY_TESTING_FAKE_SYSTEM_LOG_H_

#include <string>
#include <string_view>
#include <vector>

#include "host/system_log.h"

namespace zorpy {

class FakeSystemLog : public SystemLog {
 public:
  void Failure(std::string_view line) override { failures.emplace_back(line); }

  std::vector<std::string> failures;
};

}  // namespace zorpy

#endif  // ZORPY_TESTING_FAKE_SYSTEM_LOG_H_
