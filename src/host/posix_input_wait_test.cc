#include "host/posix_input_wait.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include "host/posix_clock.h"
#include "testing/test_terminal.h"

namespace zorpy {
namespace {

// Far beyond any wait these tests expect to end early.
constexpr int kLongWaitMs = 60000;

TEST(PosixInputWaitTest, AReadableDescriptorOfAnyOwnerEndsTheWait) {
  TestPipe keys, line;
  bool line_in_use = false;
  PosixInputWait input({[] { return -1; },  // an owner with nothing to wait for now
                        [&keys] { return keys.reader; },
                        [&] { return line_in_use ? line.reader : -1; }});
  PosixClock clock;
  struct Case {
    const char* what;
    TestPipe* written;
    bool in_use;
  } cases[] = {
      {"the keyboard", &keys, false},
      {"the line, asked again at this wait", &line, true},
  };
  for (const Case& c : cases) {
    line_in_use = c.in_use;
    ASSERT_EQ(write(c.written->writer, "k", 1), 1);
    int64_t start = clock.MonotonicMs();
    input.WaitForInput(kLongWaitMs);
    EXPECT_LT(clock.MonotonicMs() - start, kLongWaitMs / 2) << c.what;
    c.written->ReadNow();
  }
}

}  // namespace
}  // namespace zorpy
