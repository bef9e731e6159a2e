#include "io/key_input.h"

#include <gtest/gtest.h>

#include <vector>

#include "io/ansi_detect.h"
#include "io/console_output.h"
#include "io/open_link.h"
#include "io/program_end.h"
#include "testing/test_run.h"

namespace zorpy {
namespace {

struct KeyInputTest : ::testing::Test, TestRun {};

TEST_F(KeyInputTest, ALocalExtendedKeyIsNoKeyAndItsScanCodeTypesNothing) {
  Open({.rate = 0, .status_row = 0});
  host.console.Type(std::string("\0H\0;x", 5));  // Up, F1
  EXPECT_EQ(GetKey(io), 'x');
  // A scan code that comes after its 0, even in another pass or after a
  // purge of the 0, is no key either.
  host.console.Type(std::string("\0", 1));
  host.console.TypeAt(host.clock.now_ms() + 5, "Hy");
  EXPECT_EQ(GetKey(io), 'y');
  host.console.Type(std::string("\0", 1));
  PurgeInput(io);
  host.console.TypeAt(host.clock.now_ms() + 5, "Kz");
  EXPECT_EQ(GetKey(io), 'z');
  // One pass that reads an extended key has read no key, but a key all the same.
  io.guards.IdleSeconds = 42;
  host.console.Type(std::string("\0M", 2));
  EXPECT_EQ(GetKey(io, Wait::kPollOnce), 0);
  EXPECT_EQ(io.guards.IdleSeconds, 0);
  EXPECT_FALSE(KeyWaiting(io));
}

TEST_F(KeyInputTest, LocalModeReadsOnlyTheKeyboardAndNeverTouchesTheLine) {
  Open({.rate = 0, .status_row = 0});
  host.line.Send("r");
  host.console.Type("k");
  EXPECT_EQ(GetKey(io), 'k');
  PurgeInput(io);
  EXPECT_EQ(host.line.status_calls, 0);
  EXPECT_TRUE(host.line.events.empty());
}

TEST_F(KeyInputTest, TheCallersBytesAreKeysAndAZeroByteIsSkipped) {
  Open({.rate = 2400, .status_row = 0});
  host.line.Send(std::string("\0x", 2));
  EXPECT_EQ(GetKey(io), 'x');
  EXPECT_EQ(io.guards.IdleSeconds, 0);
}

TEST_F(KeyInputTest, TheWaitSleepsUntilTheKeyComesWithoutSpinning) {
  Open({.rate = 2400, .status_row = 0});
  host.line.SendAt(7500, "z");
  EXPECT_EQ(GetKey(io), 'z');
  EXPECT_EQ(host.clock.now_ms(), 7500);
  // One wait per whole second of the guards' clock, and the last one ends at
  // the key. The clock started after the line's one-second wake-up.
  EXPECT_LE(host.clock.waits(), 8);
  EXPECT_EQ(io.guards.TimeLeft, 3600 - 6);
}

TEST_F(KeyInputTest, TheCallersClientKeysComeAsTheKeysTheyStandFor) {
  Open({.rate = 2400, .status_row = 0});
  // The LF of CR LF, a cursor key and telnet talk are no keys: the wait goes on.
  host.line.Send("\r\n\x1b[A\xff\xfb\x03x\xff\xff");
  EXPECT_EQ(GetKey(io), '\r');
  EXPECT_EQ(GetKey(io), 'x');
  EXPECT_EQ(GetKey(io), 255);
  EXPECT_FALSE(KeyWaiting(io));

  // A lone ESC is the key ESC once 100 ms have passed with nothing after it.
  int64_t start = host.clock.now_ms();
  host.line.Send("\x1b");
  EXPECT_EQ(GetKey(io), 27);
  EXPECT_EQ(host.clock.now_ms() - start, 100);

  // A sequence's bytes that come apart, within the window, are still one.
  host.line.Send("\x1b");
  host.line.SendAt(host.clock.now_ms() + 60, "[1;5D");
  host.line.SendAt(host.clock.now_ms() + 2000, "k");
  EXPECT_EQ(GetKey(io), 'k');
}

TEST_F(KeyInputTest, PollKeyMakesOnePassAndClearsTheIdleCount) {
  Open({.rate = 0, .status_row = 0});
  config.settings.TimeSlicing = false;
  io.guards.IdleSeconds = 42;
  EXPECT_EQ(PollKey(io), 0);
  EXPECT_EQ(io.guards.IdleSeconds, 0);
  EXPECT_TRUE(io.settings.WaitForKey);
  host.console.Type("a");
  EXPECT_EQ(PollKey(io), 'a');
}

TEST(KeyInputModesTest, ARunEndedInsideOneCallLeavesEverySettingAsItWas) {
  struct Case {
    const char* what;
    void (*call)(Layer&);
    bool ends_the_run;
  } cases[] = {
      {"a poll", [](Layer& io) { PollKey(io); }, true},
      {"the wait for the terminal's answer", [](Layer& io) { DetectAnsi(io); }, true},
      {"output to the caller alone", [](Layer& io) { OutRemote(io, "x", 1); }, false},
  };
  for (const Case& c : cases) {
    TestRun run;
    run.OpenForCaller(kPlain);
    run.host.line.DropCarrierAt(run.host.clock.now_ms());
    bool ended = false;
    try {
      c.call(run.io);
    } catch (const ProgramEnd&) {
      ended = true;
    }
    EXPECT_EQ(ended, c.ends_the_run) << c.what;
    EXPECT_TRUE(run.io.settings.WaitForKey) << c.what;
    EXPECT_TRUE(run.io.settings.TimeSlicing) << c.what;
    EXPECT_TRUE(run.io.settings.LocalEcho) << c.what;
  }
}

TEST_F(KeyInputTest, PurgeDropsWhatWasTypedAheadOnBothSides) {
  Open({.rate = 2400, .status_row = 0});
  host.console.Type("abc");
  host.line.Send("def");
  PurgeInput(io);
  EXPECT_FALSE(KeyWaiting(io));
  host.line.Send("\x1b[");  // a sequence begun when the purge comes
  EXPECT_EQ(PollKey(io), 0);
  PurgeInput(io);
  host.line.Send("g");
  EXPECT_EQ(GetKey(io), 'g');
}

TEST_F(KeyInputTest, NothingIsReadBeforeTheLinkIsOpen) {
  host.console.Type("a");
  EXPECT_EQ(GetKey(io), 0);
  EXPECT_EQ(io.state.LastError, kNotOpen);
  EXPECT_TRUE(host.console.KeyPending());
}

TEST_F(KeyInputTest, AUtf8CallersCharacterIsOneKeyAndABreakInItLosesNoKey) {
  struct Case {
    const char* what;
    CallerCharset charset;
    std::string bytes;
    std::vector<uint8_t> keys;
  } cases[] = {
      {"e acute between letters", CallerCharset::kUtf8, "a\xc3\xa9z", {'a', 0x82, 'z'}},
      {"four bytes", CallerCharset::kUtf8, "\xf0\x9f\x98\x80z", {0xf0, 'z'}},
      {"a letter cuts it short", CallerCharset::kUtf8, "\xe2\x94z", {0xe2, 'z'}},
      {"a new character cuts it short", CallerCharset::kUtf8, "\xe2\xc3\xa9", {0xe2, 0x82}},
      {"a stray continuation byte", CallerCharset::kUtf8, "\xa9z", {0xa9, 'z'}},
      {"code page 437: bytes are keys", CallerCharset::kCp437, "\xc3\xa9", {0xc3, 0xa9}},
  };
  for (const Case& c : cases) {
    TestRun run;
    run.OpenForCaller(kPlain);
    run.config.settings.Charset = c.charset;
    run.host.line.Send(c.bytes);
    std::vector<uint8_t> keys;
    while (KeyWaiting(run.io)) keys.push_back(GetKey(run.io));
    EXPECT_EQ(keys, c.keys) << c.what;
  }
}

TEST_F(KeyInputTest, TheRestOfACharacterMayFollowALittleLaterButNotForever) {
  Open({.rate = 2400, .status_row = 0});
  config.settings.Charset = CallerCharset::kUtf8;
  host.line.Send("\xe2");
  host.line.SendAt(host.clock.now_ms() + 60, "\x94\x80");
  EXPECT_EQ(GetKey(io), 0xc4);

  host.line.Send("\xc3");
  host.line.SendAt(host.clock.now_ms() + 500, "\xa9z");
  int64_t start = host.clock.now_ms();
  EXPECT_EQ(GetKey(io), 0xc3) << "cut short once the wait is over";
  EXPECT_EQ(host.clock.now_ms() - start, 100);
  EXPECT_EQ(GetKey(io), 0xa9);
  EXPECT_EQ(GetKey(io), 'z');
}

TEST_F(KeyInputTest, APurgeDropsAByteHeldBackFromABrokenCharacter) {
  Open({.rate = 2400, .status_row = 0});
  config.settings.Charset = CallerCharset::kUtf8;
  host.line.Send("\xc3z");
  EXPECT_EQ(GetKey(io), 0xc3);
  EXPECT_TRUE(KeyWaiting(io));
  PurgeInput(io);
  EXPECT_FALSE(KeyWaiting(io));
}

}  // namespace
}  // namespace zorpy
