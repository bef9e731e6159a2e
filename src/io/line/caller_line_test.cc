/*
 * Drives the caller's line through a fake host that records what reaches it. One test makes every
 * kind of call in live and dead states and looks for traces; the other counts status readings
 * during a single key poll. Both clear the fake's records after the link is opened, so that only
 * the calls under test are counted.
 */
#include "io/line/caller_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/fake_host.h"
#include "testing/test_run.h"
#include "io/key_input.h"
#include "io/layer.h"
#include "io/open_link.h"

namespace zorpy {
namespace {

TEST(CallerLineTest, OnlyALiveLineIsTouched) {
  struct Case {
    const char* what;
    int32_t rate;
    bool opened;
    bool running;
    bool live;
  } cases[] = {
      {"a caller on an opened line", 2400, true, true, true},
      {"local mode", 0, true, true, false},
      {"before OpenLink", 2400, false, false, false},
      {"after the carrier was given up", 2400, true, false, false},
  };
  for (const Case& c : cases) {
    TestRun run;
    FakeHost& host = run.host;
    Layer& io = run.io;
    run.config.info.BaudRate = c.rate;
    run.config.info.TimeLeft = 3600;
    if (c.opened) OpenLink(io, run.config, 0);
    // Set after OpenLink, so that a line which was opened and then lost its carrier can be told
    // from one never opened.
    io.state.Running = c.running;
    host.line.events.clear();
    host.line.status_calls = 0;
    // A key is waiting in the dead cases too, so a result of 0 there shows that the line was not
    // read.
    host.line.Send("k");

    EXPECT_EQ(io.line.Live(), c.live) << c.what;
    io.line.Send("hello");
    LineStatus status = io.line.Poll();
    uint8_t byte = io.line.Receive();
    io.line.SetDtr(false);
    io.line.Purge();
    io.line.Drain();
    io.line.WriteOut();
    io.line.Release();
    if (c.live) {
      EXPECT_EQ(host.line.sent, "hello") << c.what;
      EXPECT_TRUE(status.data_waiting && status.carrier) << c.what;
      EXPECT_EQ(byte, 'k') << c.what;
      // WriteOut is called between drain and release but adds no entry of its own to the events.
      EXPECT_EQ(host.line.events,
                (std::vector<std::string>{"dtr 0", "purge", "drain", "release"}))
          << c.what;
    } else {
      EXPECT_EQ(host.line.sent, "") << c.what;
      EXPECT_FALSE(status.data_waiting || status.carrier) << c.what;
      EXPECT_EQ(byte, 0) << c.what;
      EXPECT_TRUE(host.line.events.empty()) << c.what;
      EXPECT_EQ(host.line.status_calls, 0) << c.what;
    }
  }
}

TEST(CallerLineTest, APassOfTheKeyWaitReadsTheLinesStatusOnce) {
  struct Case {
    const char* what;
    std::string local, remote;
    uint8_t key;
  } cases[] = {
      {"a key from the caller", "", "r", 'r'},
      {"a key from the sysop", "s", "", 's'},
      {"no key", "", "", 0},
  };
  for (const Case& c : cases) {
    TestRun run;
    run.OpenForCaller(kPlain);
    run.host.console.Type(c.local);
    run.host.line.Send(c.remote);
    // Set back to zero here because the count must cover only the GetKey call that follows.
    run.host.line.status_calls = 0;
    EXPECT_EQ(GetKey(run.io, Wait::kPollOnce), c.key) << c.what;
    // Data waiting and carrier, once each, for the key and the guards alike.
    EXPECT_EQ(run.host.line.status_calls, 2) << c.what;
  }
}

}  // namespace
}  // namespace zorpy
