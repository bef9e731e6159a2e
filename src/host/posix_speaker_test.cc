#include "host/posix_speaker.h"

#include <algorithm>
#include <string>

#include <gtest/gtest.h>

#include "host/curses_console.h"
#include "testing/test_terminal.h"

namespace zorpy {
namespace {

// Plays the alarm's pattern, shortened: a sweep up, a jump into a sweep
// down, silence, and the next sweep up.
void Sweeps(Speaker& speaker, int rounds) {
  for (int round = 0; round < rounds; ++round) {
    for (int hertz = 740; hertz <= 760; ++hertz) speaker.Tone(hertz);
    speaker.Tone(760);  // the hold
    for (int hertz = 6500; hertz >= 6480; --hertz) speaker.Tone(hertz);
    speaker.Off();
  }
}

int Bells(const std::string& bytes) {
  return static_cast<int>(std::count(bytes.begin(), bytes.end(), '\a'));
}

TEST(PosixSpeakerTest, RingsOneBellPerSweepOnATerminalWithoutTones) {
  TestTerminal terminal;
  TestPipe out;
  CursesConsole console(
      {terminal.path(), "xterm-256color", out.reader, out.writer, out.writer});
  console.SetRemote(true);
  PosixSpeaker speaker(console, [&console] { return console.terminal_fd(); });
  Sweeps(speaker, 2);
  EXPECT_EQ(Bells(terminal.Drain()), 4);

  speaker.Tone(1000);
  speaker.Tone(1003);  // a jump begins a new sweep
  speaker.Tone(1002);
  speaker.Off();
  speaker.Off();
  speaker.Tone(0);
  EXPECT_EQ(Bells(terminal.Drain()), 2);
  EXPECT_EQ(out.ReadNow(), "");
}

TEST(PosixSpeakerTest, SilentWithoutTheSysopsTerminal) {
  {  // headless
    TestPipe in, out;
    CursesConsole console({"", "", in.reader, out.writer, out.writer});
    console.SetRemote(false);
    PosixSpeaker speaker(console, [&console] { return console.terminal_fd(); });
    Sweeps(speaker, 1);
    EXPECT_EQ(out.ReadNow(), "");
  }
  {  // standard input and output are the caller's terminal
    TestTerminal terminal;
    CursesConsole console(
        {"", "xterm-256color", terminal.slave(), terminal.slave(), terminal.slave()});
    PosixSpeaker speaker(console, [&console] { return console.terminal_fd(); });
    Sweeps(speaker, 1);  // before the mode is known
    console.SetRemote(true);
    Sweeps(speaker, 1);
    EXPECT_EQ(terminal.Drain(), "");
  }
}

}  // namespace
}  // namespace zorpy
