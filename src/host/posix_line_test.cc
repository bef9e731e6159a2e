#include "host/posix_line.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include "host/posix_clock.h"
#include "host/signals.h"

namespace zorpy {
namespace {

constexpr int kTimeoutMs = 5000;

// The two ends of a caller's line: the door's descriptors and the caller's.
struct Ends {
  std::string kind;
  int door_in = -1, door_out = -1;
  int caller_read = -1, caller_write = -1;

  ~Ends() {
    for (int* fd : {&door_in, &door_out, &caller_read, &caller_write}) Close(*fd);
  }
  // Closes a descriptor and forgets every field that holds it.
  void Close(int fd) {
    if (fd < 0) return;
    close(fd);
    for (int* field : {&door_in, &door_out, &caller_read, &caller_write})
      if (*field == fd) *field = -1;
  }
};

void Socket(Ends& e) {
  int fds[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
  e.door_in = e.door_out = fds[0];
  e.caller_read = e.caller_write = fds[1];
}

// A board's pseudo-terminal as it hands it over: cooked, echoing, CR to LF.
void Pty(Ends& e) {
  int master = -1, slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  e.door_in = e.door_out = slave;
  e.caller_read = e.caller_write = master;
}

void Pipes(Ends& e) {
  int to_door[2], from_door[2];
  ASSERT_EQ(pipe2(to_door, O_CLOEXEC), 0);
  ASSERT_EQ(pipe2(from_door, O_CLOEXEC), 0);
  e.door_in = to_door[0];
  e.caller_write = to_door[1];
  e.door_out = from_door[1];
  e.caller_read = from_door[0];
}

struct Kind {
  std::string name;
  std::function<void(Ends&)> make;
};
const Kind kKinds[] = {{"socket", Socket}, {"pty", Pty}, {"pipe", Pipes}};

void CallerWrites(const Ends& e, std::string_view bytes) {
  ASSERT_EQ(write(e.caller_write, bytes.data(), bytes.size()),
            static_cast<ssize_t>(bytes.size()));
}

// What the caller gets, until `count` bytes or the end of the line.
std::string CallerReads(const Ends& e, size_t count) {
  std::string got;
  while (got.size() < count) {
    struct pollfd readable = {e.caller_read, POLLIN, 0};
    if (poll(&readable, 1, kTimeoutMs) <= 0) break;
    char buffer[4096];
    ssize_t n = read(e.caller_read, buffer, sizeof buffer);
    if (n <= 0) break;
    got.append(buffer, static_cast<size_t>(n));
  }
  return got;
}

// The caller's end sees the door's end shut: end of file (or EIO on a pty).
bool CallerSeesEnd(const Ends& e) {
  struct pollfd readable = {e.caller_read, POLLIN, 0};
  if (poll(&readable, 1, kTimeoutMs) <= 0) return false;
  char byte;
  return read(e.caller_read, &byte, 1) <= 0;
}

// The door's bytes, waiting on the clock as the key wait does.
std::string DoorReceives(PosixLine& line, PosixClock& clock, size_t count) {
  std::string got;
  int64_t until = clock.MonotonicMs() + kTimeoutMs;
  while (got.size() < count && clock.MonotonicMs() < until) {
    if (line.DataWaiting()) {
      got += static_cast<char>(line.Receive());
    } else if (!line.CarrierPresent()) {
      break;
    } else {
      clock.WaitForInput(kTimeoutMs);
    }
  }
  return got;
}

// Waits until the door's input descriptor is readable (or at its end).
void AwaitInput(const Ends& e) {
  struct pollfd readable = {e.door_in, POLLIN, 0};
  poll(&readable, 1, kTimeoutMs);
}

std::string AllByteValues() {
  std::string bytes;
  for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
  return bytes;
}

TEST(PosixLineTest, EveryByteValueCrossesUnchangedInOrderBothWays) {
  for (const Kind& kind : kKinds) {
    SCOPED_TRACE(kind.name);
    Ends e;
    kind.make(e);
    PosixClock clock;
    PosixLine line(e.door_in, e.door_out, &clock);
    ASSERT_TRUE(line.Initialise());
    std::string all = AllByteValues();
    line.Transmit(all);
    line.WriteOut();
    EXPECT_EQ(CallerReads(e, all.size()), all);
    CallerWrites(e, all);
    EXPECT_EQ(DoorReceives(line, clock, all.size()), all);
    EXPECT_TRUE(line.CarrierPresent());
  }
}

TEST(PosixLineTest, TheIdentityNamesTheKindOfLine) {
  for (const Kind& kind : kKinds) {
    Ends e;
    kind.make(e);
    PosixLine line(e.door_in, e.door_out, nullptr);
    ASSERT_TRUE(line.Initialise());
    std::string expected = "POSIX line driver: " + kind.name;
    if (kind.name == "pty") expected = "POSIX line driver: tty " + std::string(ttyname(e.door_in));
    EXPECT_EQ(line.Identity(), expected);
  }
}

TEST(PosixLineTest, OutputWaitsForTheWriteOutAndForRoomOnANonBlockingSocket) {
  Ends e;
  Socket(e);
  ASSERT_EQ(fcntl(e.door_out, F_SETFL, fcntl(e.door_out, F_GETFL) | O_NONBLOCK), 0);
  PosixLine line(e.door_in, e.door_out, nullptr);
  ASSERT_TRUE(line.Initialise());
  line.Transmit("ab");
  struct pollfd readable = {e.caller_read, POLLIN, 0};
  EXPECT_EQ(poll(&readable, 1, 0), 0) << "sent before the write-out";

  std::string big;
  for (int i = 0; i < (1 << 20); ++i) big += static_cast<char>(i * 7 + i / 256);
  std::string got;
  std::thread caller([&] { got = CallerReads(e, 2 + big.size()); });
  line.Transmit(big);  // far more than the socket holds at once
  line.Drain();
  caller.join();
  EXPECT_TRUE(got == "ab" + big);
  EXPECT_TRUE(line.CarrierPresent());
}

TEST(PosixLineTest, EndOfFileAndAVanishedReaderAreALostCarrier) {
  signal(SIGPIPE, SIG_IGN);  // as the door's signal set-up does
  struct Case {
    const Kind& kind;
    bool caller_stops_reading;  // else the caller stops writing
  };
  for (const Case& c : {Case{kKinds[0], false}, Case{kKinds[1], false},
                        Case{kKinds[2], false}, Case{kKinds[2], true}}) {
    SCOPED_TRACE(c.kind.name + (c.caller_stops_reading ? " reader" : " writer"));
    Ends e;
    c.kind.make(e);
    PosixLine line(e.door_in, e.door_out, nullptr);
    ASSERT_TRUE(line.Initialise());
    if (c.caller_stops_reading) {
      e.Close(e.caller_read);
      line.Transmit("hello?");
      line.WriteOut();
    } else {
      CallerWrites(e, "x");
      AwaitInput(e);
      ASSERT_TRUE(line.DataWaiting());
      e.Close(e.caller_write);
      EXPECT_EQ(line.Receive(), 'x') << "what came before the end is still taken";
      AwaitInput(e);
    }
    EXPECT_FALSE(line.CarrierPresent());
    EXPECT_FALSE(line.DataWaiting());
    line.Transmit("more");  // nothing is written to a lost line, and nothing fails
    line.Drain();
    EXPECT_FALSE(line.CarrierPresent()) << "for good";
  }
}

TEST(PosixLineTest, LoweringDtrShutsASocketDownAndClosesAPipe) {
  for (const Kind& kind : {kKinds[0], kKinds[2]}) {
    SCOPED_TRACE(kind.name);
    Ends e;
    kind.make(e);
    PosixLine line(e.door_in, e.door_out, nullptr);
    ASSERT_TRUE(line.Initialise());
    line.Transmit("Bye..");
    line.SetDtr(true);  // nothing to raise
    line.SetDtr(false);
    EXPECT_EQ(CallerReads(e, 5), "Bye..");
    EXPECT_TRUE(CallerSeesEnd(e));
    EXPECT_NE(fcntl(e.door_out, F_GETFD), -1) << "the descriptor number stays taken";
    line.Transmit("gone");
    line.Drain();
    line.Release();
  }
}

TEST(PosixLineTest, APseudoTerminalWithoutDtrStaysUpWhenItIsLowered) {
  Ends e;
  Pty(e);
  PosixLine line(e.door_in, e.door_out, nullptr);
  ASSERT_TRUE(line.Initialise());
  line.SetDtr(false);
  line.Transmit("still here");
  line.WriteOut();
  EXPECT_EQ(CallerReads(e, 10), "still here");
  EXPECT_TRUE(line.CarrierPresent());
}

TEST(PosixLineTest, PurgeDropsWhatWasTypedAhead) {
  for (const Kind& kind : kKinds) {
    SCOPED_TRACE(kind.name);
    Ends e;
    kind.make(e);
    PosixClock clock;
    PosixLine line(e.door_in, e.door_out, &clock);
    ASSERT_TRUE(line.Initialise());
    CallerWrites(e, "ab");
    AwaitInput(e);
    ASSERT_TRUE(line.DataWaiting());  // now in the line's own buffer
    CallerWrites(e, "cd");            // and this still with the system
    AwaitInput(e);
    line.Purge();
    EXPECT_FALSE(line.DataWaiting());
    CallerWrites(e, "e");
    EXPECT_EQ(DoorReceives(line, clock, 1), "e");
  }
}

bool SameSettings(const struct termios& a, const struct termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && cfgetispeed(&a) == cfgetispeed(&b) &&
         cfgetospeed(&a) == cfgetospeed(&b) &&
         std::equal(std::begin(a.c_cc), std::end(a.c_cc), std::begin(b.c_cc));
}

TEST(PosixLineTest, ATtyIsRawWhileInUseAndLeftAsItWas) {
  Ends e;
  Pty(e);
  struct termios board = {};
  ASSERT_EQ(tcgetattr(e.door_in, &board), 0);
  cfsetspeed(&board, B19200);
  ASSERT_EQ(tcsetattr(e.door_in, TCSANOW, &board), 0);
  ASSERT_EQ(tcgetattr(e.door_in, &board), 0);
  ASSERT_NE(board.c_lflag & ICANON, 0u);

  for (bool release : {true, false}) {
    SCOPED_TRACE(release ? "released" : "destroyed");
    {
      PosixLine line(e.door_in, e.door_out, nullptr);
      struct termios now = {};
      ASSERT_EQ(tcgetattr(e.door_in, &now), 0);
      EXPECT_TRUE(SameSettings(now, board)) << "touched before Initialise";
      ASSERT_TRUE(line.Initialise());
      ASSERT_EQ(tcgetattr(e.door_in, &now), 0);
      EXPECT_EQ(now.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
      EXPECT_EQ(now.c_iflag & (ICRNL | IXON | ISTRIP), 0u);
      EXPECT_EQ(now.c_oflag & OPOST, 0u);
      EXPECT_EQ(now.c_cflag, board.c_cflag);
      EXPECT_EQ(cfgetospeed(&now), B19200);
      if (release) {
        line.Release();
        ASSERT_EQ(tcgetattr(e.door_in, &now), 0);
        EXPECT_TRUE(SameSettings(now, board));
      }
    }
    struct termios after = {};
    ASSERT_EQ(tcgetattr(e.door_in, &after), 0);
    EXPECT_TRUE(SameSettings(after, board));
  }
}

TEST(PosixLineTest, NothingTouchesTheDescriptorsBeforeInitialise) {
  Ends e;
  Socket(e);
  {
    PosixLine line(e.door_in, e.door_out, nullptr);
    line.Transmit("early");
    line.WriteOut();
    line.SetDtr(false);
    line.Purge();
    line.Drain();
    EXPECT_FALSE(line.DataWaiting());
  }
  CallerWrites(e, "k");
  char byte = 0;
  EXPECT_EQ(read(e.door_in, &byte, 1), 1) << "the socket is still up";
  EXPECT_EQ(byte, 'k');
  struct pollfd readable = {e.caller_read, POLLIN, 0};
  EXPECT_EQ(poll(&readable, 1, 0), 0) << "nothing was sent";
}

TEST(PosixLineTest, AClosedDescriptorDoesNotAnswerAndHasNoCarrier) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  close(fds[0]);
  PosixLine line(fds[0], fds[1], nullptr);
  EXPECT_FALSE(line.Initialise());
  line.Transmit("x");
  line.WriteOut();
  EXPECT_FALSE(line.CarrierPresent());
  EXPECT_FALSE(line.DataWaiting());
  close(fds[1]);
}

TEST(PosixLineTest, TheClockWakesForTheCaller) {
  Ends e;
  Socket(e);
  PosixClock clock;
  PosixLine line(e.door_in, e.door_out, &clock);
  ASSERT_TRUE(line.Initialise());
  CallerWrites(e, "k");
  int64_t start = clock.MonotonicMs();
  clock.WaitForInput(60000);
  EXPECT_LT(clock.MonotonicMs() - start, 30000);
}

TEST(PosixLineTest, AHangUpSignalIsALostCarrier) {
  EXPECT_EXIT(
      {
        Ends e;
        Socket(e);
        PosixLine line(e.door_in, e.door_out, nullptr);
        if (!line.Initialise() || !line.CarrierPresent()) std::_Exit(2);
        InstallSignalHandlers();
        raise(SIGHUP);
        std::_Exit(line.CarrierPresent() ? 1 : 0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace zorpy
