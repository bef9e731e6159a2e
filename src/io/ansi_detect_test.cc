/*
 * Runs terminal detection against a scripted line and a fake clock, whose milliseconds tell how
 * long each wait took. In all but the last test the link is opened first, then the line is told
 * what to send and when, and the call is judged by its result, its duration, the bytes it sent or
 * the first key left behind. Table rows open a link of their own, so no late answer or unread key
 * passes from one row to the next.
 */
#include "io/ansi_detect.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "io/key_input.h"
#include "io/open_link.h"
#include "testing/test_run.h"

namespace zorpy {
namespace {

struct AnsiDetectTest : ::testing::Test, TestRun {
  void SetUp() override {
    config.info.BaudRate = 2400;
    config.info.TimeLeft = 3600;
    OpenLink(io, config, 25);
    // Opening the link may send bytes and take time of its own; clearing here and reading the
    // clock afterwards leave only what detection does.
    host.line.sent.clear();
    start_ms = host.clock.now_ms();
  }
  int64_t Elapsed() const { return host.clock.now_ms() - start_ms; }

  int64_t start_ms = 0;
};

TEST_F(AnsiDetectTest, ATerminalIsGivenAboutTwoAndAHalfSecondsToAnswer) {
  struct Case {
    const char* what;
    int64_t delay_ms;  // negative: never answers
    bool ansi;
    // Both bounds are inclusive. The row that never answers measures the whole wait, and 2490 ms
    // lies just inside it.
    int64_t least_ms, most_ms;
  } cases[] = {
      {"at once", 0, true, 0, 5},
      {"after a second", 1000, true, 1000, 1005},
      {"just in time", 2490, true, 2490, 2495},
      {"never", -1, false, 2500, 2502},
  };
  for (const Case& c : cases) {
    TestRun layer_run;
    FakeHost& other = layer_run.host;
    Layer& layer = layer_run.io;
    layer_run.config.info.BaudRate = 2400;
    layer_run.config.info.TimeLeft = 3600;
    OpenLink(layer, layer_run.config, 25);
    other.line.sent.clear();
    if (c.delay_ms >= 0) other.line.AnswerCursorRequests(c.delay_ms);
    int64_t start = other.clock.now_ms();
    EXPECT_EQ(DetectAnsi(layer), c.ansi) << c.what;
    int64_t elapsed = other.clock.now_ms() - start;
    EXPECT_GE(elapsed, c.least_ms) << c.what;
    EXPECT_LE(elapsed, c.most_ms) << c.what;
    EXPECT_EQ(other.line.sent, "\x1b[6n\b\b\b\b") << c.what;
    EXPECT_TRUE(layer.settings.TimeSlicing) << c.what;
    // Detection's own waiting records no sleep, so even the row that runs the full 2500 ms shows
    // one entry.
    EXPECT_EQ(other.clock.sleeps(), std::vector<int>{1000}) << c.what;  // the driver's wake-up only
  }
}

TEST_F(AnsiDetectTest, TheThreeMarksCountInAnyOrderAndWhatFollowsIsLeft) {
  // The literal is split because the "a" and "f" of "after" are hex digits and would be read as
  // part of \x1b. The ESC completes the set of three, so polling stops there with 'a' unread.
  host.line.Send(
      "R..[..\x1b"
      "after");
  EXPECT_TRUE(DetectAnsi(io));
  EXPECT_EQ(PollKey(io), 'a');
  EXPECT_LT(Elapsed(), 5);
}

TEST_F(AnsiDetectTest, TheAnswerIsFoundAmongTelnetTalkKeysAndSlowBytes) {
  struct Case {
    const char* what;
    std::vector<std::pair<int64_t, std::string>> sent;  // at ms after the start
    bool ansi;
    uint8_t next_key;  // the first key left for the door after detection
  } cases[] = {
      {"telnet talk and keys around it",
       {{0, "\xff\xfb\x18\xff\xfd\x01x\r\n\x1b[24;80R\xff\xfa\x18\x01vt\xff\xf0y"}},
       true, 'y'},
      {"a cursor key just before it", {{0, "\x1b[A\x1b[1;1R"}, {50, "z"}}, true, 'z'},
      {"its ESC long before the rest", {{0, "\x1b"}, {400, "[5;5R"}, {500, "q"}}, true, 'q'},
      {"a cursor key alone is no answer", {{0, "\x1b[D"}, {2600, "k"}}, false, 'k'},
  };
  for (const Case& c : cases) {
    TestRun layer_run;
    FakeHost& other = layer_run.host;
    Layer& layer = layer_run.io;
    layer_run.config.info.BaudRate = 2400;
    layer_run.config.info.TimeLeft = 3600;
    OpenLink(layer, layer_run.config, 25);
    int64_t start = other.clock.now_ms();
    // SendAt takes a time on the clock, not an offset. The "k" at 2600 ms comes after the wait of
    // about 2500 ms has run out, so detection cannot swallow it.
    for (const auto& [at, bytes] : c.sent) other.line.SendAt(start + at, bytes);
    EXPECT_EQ(DetectAnsi(layer), c.ansi) << c.what;
    EXPECT_EQ(GetKey(layer), c.next_key) << c.what;
  }
}

TEST_F(AnsiDetectTest, AnAnswerWithoutItsRIsNotAnsi) {
  host.line.Send("\x1b[12;40");
  EXPECT_FALSE(DetectAnsi(io));
  EXPECT_GE(Elapsed(), 2490);
}

TEST_F(AnsiDetectTest, EveryPollCountsAsAKeySoTheWaitNeverTimesOut) {
  config.settings.IdleLimit = 2;  // shorter than the wait
  EXPECT_FALSE(DetectAnsi(io));
  EXPECT_EQ(io.guards.IdleSeconds, 0);
  EXPECT_TRUE(io.state.Running);
}

// The probe's CR puts the cursor in column 1, so column 2 means one column moved. In "no row" the
// ";" is accepted without digits before it, which leaves row 0 and column 2. The two rows from the
// fuzz target hold NUL bytes, so their strings are given a length; without it they would end at
// the first NUL.
TEST_F(AnsiDetectTest, TheUtf8ProbeReadsTheColumnAndWipesItselfOut) {
  struct Case {
    const char* what;
    std::string answer;  // empty: never answers
    bool utf8;
  } cases[] = {
      {"one column on", "\x1b[12;2R", true},
      {"three columns on", "\x1b[12;4R", false},
      {"two columns on", "\x1b[12;3R", false},
      {"a key typed first", "x\x1b[7;2R", true},
      {"a broken answer, then a whole one", "\x1b[12;\x1b[3;2R", true},
      {"no row", "\x1b[;2R", true},
      {"no R", "\x1b[12;2", false},
      // Found by the fuzz target: an ESC, then another sequence, then the
      // rest of a report is no report.
      {"a report broken by another sequence", std::string("ab1c\x1b\0\x1bO[[3;2R", 14), false},
      {"a report broken by a sequence cut short",
       std::string("\x1b[O\0" "1\x0c" "c@[3;2\x1b\x1b[;/\x1b\x1b[;4\0\0\0\0\0[;2R", 31), false},
      {"never", "", false},
  };
  for (const Case& c : cases) {
    TestRun layer_run;
    FakeHost& other = layer_run.host;
    Layer& layer = layer_run.io;
    layer_run.config.info.BaudRate = 2400;
    layer_run.config.info.TimeLeft = 3600;
    OpenLink(layer, layer_run.config, 25);
    other.line.sent.clear();
    other.line.SendAt(other.clock.now_ms() + 300, c.answer);
    int64_t start = other.clock.now_ms();
    // Arrives after the longest wait is over, so finding it first shows that the answer, and a key
    // typed ahead of it, were used up.
    other.line.SendAt(start + 3000, "k");
    EXPECT_EQ(DetectUtf8(layer), c.utf8) << c.what;
    EXPECT_LE(other.clock.now_ms() - start, 2502) << c.what;
    EXPECT_EQ(other.line.sent, "\r\xe2\xa0\xbf\x1b[6n\r\x1b[K") << c.what;
    EXPECT_EQ(GetKey(layer), 'k') << c.what << ": the answer is not a key";
  }
}

TEST(AnsiDetectNotReady, BeforeOpenLinkTheAnswerIsNoAndNothingIsSent) {
  TestRun run;
  FakeHost& host = run.host;
  Layer& io = run.io;
  run.config.info.BaudRate = 2400;
  // The line stands ready to answer at once, so the refusal comes from the ready check alone.
  host.line.AnswerCursorRequests(0);
  EXPECT_FALSE(DetectAnsi(io));
  EXPECT_EQ(io.state.LastError, kNotOpen);
  EXPECT_TRUE(host.line.sent.empty());
}

}  // namespace
}  // namespace zorpy
