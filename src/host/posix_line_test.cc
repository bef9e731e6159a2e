/*
 * Runs the line driver over real descriptors, with the test playing the caller at the far end of a
 * socket, a pseudo-terminal or pipes. A case builds the ends, puts a line on them, initialises it,
 * acts on one side and looks at the other. Output rests in the line's queue until a write-out, a
 * drain or a full buffer, so the order of those calls decides what the caller can see. The ends
 * are declared before the line, so the line's destructor runs first and still finds its
 * descriptors.
 */
#include "host/posix_line.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <thread>

#include "host/posix_clock.h"
#include "host/posix_input_wait.h"
#include "host/signals.h"
#include "testing/test_line_ends.h"

namespace zorpy {
namespace {

// Bounds the whole receive and each wait in it. The clock is read only between waits, so one begun
// just before the limit can stretch a receive to nearly 10 seconds.
constexpr int kTimeoutMs = 5000;

// The door's bytes, waiting for them as the key wait does.
std::string DoorReceives(PosixLine& line, size_t count) {
  PosixClock clock;
  PosixInputWait input({[&line] { return line.input_fd(); }});
  std::string got;
  int64_t until = clock.MonotonicMs() + kTimeoutMs;
  // Running out of time or losing the carrier gives a short string rather than a failure here, so
  // the test must compare the result.
  while (got.size() < count && clock.MonotonicMs() < until) {
    if (line.DataWaiting()) {
      got += static_cast<char>(line.Receive());
    } else if (!line.CarrierPresent()) {
      break;
    } else {
      input.WaitForInput(kTimeoutMs);
    }
  }
  return got;
}

// Includes the bytes a terminal in its usual mode acts on, such as 3 (interrupt), 13 (turned into
// 10) and 19 (stop output), so a missing raw flag shows up as a lost or changed byte.
std::string AllByteValues() {
  std::string bytes;
  for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
  return bytes;
}

TEST(PosixLineTest, EveryByteValueCrossesUnchangedInOrderBothWays) {
  for (LineKind kind : kLineKinds) {
    LineEnds e(kind);
    SCOPED_TRACE(e.name);
    PosixLine line(e.door_in, e.door_out);
    ASSERT_TRUE(line.Initialise());
    std::string all = AllByteValues();
    line.Transmit(all);
    // 256 bytes are far below the 65536 at which Transmit writes by itself, so without this call
    // the caller would have nothing to read.
    line.WriteOut();
    EXPECT_EQ(CallerReads(e, all.size()), all);
    CallerWrites(e, all);
    EXPECT_EQ(DoorReceives(line, all.size()), all);
    EXPECT_TRUE(line.CarrierPresent());
  }
}

TEST(PosixLineTest, TheIdentityNamesTheKindOfLine) {
  for (LineKind kind : kLineKinds) {
    LineEnds e(kind);
    PosixLine line(e.door_in, e.door_out);
    ASSERT_TRUE(line.Initialise());
    std::string expected = "POSIX line driver: " + e.name;
    // Initialise takes the name from the output side when that is a tty, while this expects the
    // input side's, so both must be the same terminal.
    if (kind == LineKind::kPty)
      expected = "POSIX line driver: tty " + std::string(ttyname(e.door_in));
    EXPECT_EQ(line.Identity(), expected);
  }
}

TEST(PosixLineTest, OutputWaitsForTheWriteOutAndForRoomOnANonBlockingSocket) {
  LineEnds e(LineKind::kSocket);
  ASSERT_EQ(fcntl(e.door_out, F_SETFL, fcntl(e.door_out, F_GETFL) | O_NONBLOCK), 0);
  PosixLine line(e.door_in, e.door_out);
  ASSERT_TRUE(line.Initialise());
  line.Transmit("ab");
  struct pollfd readable = {e.caller_read, POLLIN, 0};
  EXPECT_EQ(poll(&readable, 1, 0), 0) << "sent before the write-out";

  std::string big;
  // 7 is odd, so each run of 256 bytes holds every value once, and i / 256 shifts the next run by
  // one: i = 0 gives 0, i = 256 gives 1793, which is 1 as a byte. The pattern repeats only after
  // 65536 bytes, so a shorter slip shows.
  for (int i = 0; i < (1 << 20); ++i) big += static_cast<char>(i * 7 + i / 256);
  std::string got;
  // The reader must be running before the big Transmit, which returns only when all is taken: no
  // wait check is set, so a full socket would hold it for good.
  std::thread caller([&] { got = CallerReads(e, 2 + big.size()); });
  // A block of this size bypasses the queue; Transmit writes out the waiting "ab" first, which
  // keeps the order.
  line.Transmit(big);  // far more than the socket holds at once
  line.Drain();
  caller.join();
  EXPECT_TRUE(got == "ab" + big);
  EXPECT_TRUE(line.CarrierPresent());
}

TEST(PosixLineTest, ACallerWhoTakesNothingHoldsAWriteOnlyUntilTheWaitCheckSaysStop) {
  for (LineKind kind : {LineKind::kSocket, LineKind::kPty, LineKind::kPipes}) {
    SCOPED_TRACE(static_cast<int>(kind));
    LineEnds e(kind);
    int flags = fcntl(e.door_out, F_GETFL);
    PosixLine line(e.door_in, e.door_out);
    ASSERT_TRUE(line.Initialise());
    int checks = 0;
    // WaitForRoom asks this before its first poll, so the first full write ends at once and the
    // rest of the block is dropped, with the carrier kept.
    line.SetWaitCheck([&] {
      ++checks;
      return false;  // the time is up
    });
    line.Transmit(std::string(1 << 20, 'x'));  // far more than any line holds
    line.Drain();
    EXPECT_GE(checks, 1);
    EXPECT_TRUE(line.CarrierPresent()) << "the guards end the visit, not the line";
    // Must come while `checks` is alive, since the wait check refers to it; after a release the
    // destructor does nothing more.
    line.Release();
    EXPECT_EQ(fcntl(e.door_out, F_GETFL), flags) << "the board's flags are back";
  }
}

TEST(PosixLineTest, UpToSixtyFourKilobytesWaitForOneWriteOutOnEveryKindOfLine) {
  // One byte short of the buffer: 65535 stay queued, and the single byte sent later makes 65536,
  // which sets off the write.
  std::string screen(64 * 1024 - 1, 'x');
  for (LineKind kind : kLineKinds) {
    LineEnds e(kind);
    SCOPED_TRACE(e.name);
    PosixLine line(e.door_in, e.door_out);
    ASSERT_TRUE(line.Initialise());
    line.Transmit(screen);
    struct pollfd readable = {e.caller_read, POLLIN, 0};
    EXPECT_EQ(poll(&readable, 1, 0), 0) << "written before the buffer was full";
    std::string got;
    std::thread caller([&] { got = CallerReads(e, screen.size() + 1); });
    line.Transmit("y");  // fills the buffer: out it goes
    caller.join();
    EXPECT_EQ(got.size(), screen.size() + 1);
    EXPECT_TRUE(got == screen + "y");
  }
}

TEST(PosixLineTest, ATcpLineSendsWithoutWaitingForAcknowledgements) {
  int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(listener, 0);
  struct sockaddr_in address = {};
  address.sin_family = AF_INET;
  // The port is left at 0, so the system picks a free one at bind, and getsockname then fills it
  // in for the connect.
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  auto* any = reinterpret_cast<struct sockaddr*>(&address);
  ASSERT_EQ(bind(listener, any, size), 0);
  ASSERT_EQ(listen(listener, 1), 0);
  ASSERT_EQ(getsockname(listener, any, &size), 0);
  int caller = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // The listen backlog completes the connection before accept is called, so one thread can play
  // both ends.
  ASSERT_EQ(connect(caller, any, size), 0);
  int door = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  ASSERT_GE(door, 0);
  auto delay_off = [door] {
    int on = 0;
    socklen_t length = sizeof on;
    return getsockopt(door, IPPROTO_TCP, TCP_NODELAY, &on, &length) == 0 && on != 0;
  };
  // A new TCP socket has the option off, so finding it on below is the work of Initialise.
  EXPECT_FALSE(delay_off());
  {
    PosixLine line(door, door);
    ASSERT_TRUE(line.Initialise());
    EXPECT_TRUE(delay_off());
  }
  for (int fd : {listener, caller, door}) close(fd);
}

TEST(PosixLineTest, EndOfFileAndAVanishedReaderAreALostCarrier) {
  // Only the socket path can ask for no signal with each send; a plain write to a pipe without a
  // reader would otherwise kill the test process.
  signal(SIGPIPE, SIG_IGN);  // as the door's signal set-up does
  struct Case {
    LineKind kind;
    bool caller_stops_reading;  // else the caller stops writing
  };
  for (const Case& c : {Case{LineKind::kSocket, false}, Case{LineKind::kPty, false},
                        Case{LineKind::kPipes, false}, Case{LineKind::kPipes, true}}) {
    LineEnds e(c.kind);
    SCOPED_TRACE(e.name + (c.caller_stops_reading ? " reader" : " writer"));
    PosixLine line(e.door_in, e.door_out);
    ASSERT_TRUE(line.Initialise());
    if (c.caller_stops_reading) {
      e.Close(e.caller_read);
      line.Transmit("hello?");
      // Transmit has only queued the text; it is this write that fails and loses the carrier.
      line.WriteOut();
    } else {
      CallerWrites(e, "x");
      AwaitDoorInput(e);
      // Moves the byte into the line's own buffer before the caller closes, so Receive can still
      // give it whatever the system does with unread input.
      ASSERT_TRUE(line.DataWaiting());
      e.Close(e.caller_write);
      EXPECT_EQ(line.Receive(), 'x') << "what came before the end is still taken";
      AwaitDoorInput(e);
    }
    EXPECT_FALSE(line.CarrierPresent());
    EXPECT_FALSE(line.DataWaiting());
    line.Transmit("more");  // nothing is written to a lost line, and nothing fails
    line.Drain();
    EXPECT_FALSE(line.CarrierPresent()) << "for good";
  }
}

TEST(PosixLineTest, LoweringDtrShutsASocketDownAndClosesAPipe) {
  for (LineKind kind : {LineKind::kSocket, LineKind::kPipes}) {
    LineEnds e(kind);
    SCOPED_TRACE(e.name);
    PosixLine line(e.door_in, e.door_out);
    ASSERT_TRUE(line.Initialise());
    line.Transmit("Bye..");
    line.SetDtr(true);  // nothing to raise
    // Lowering writes out the queue before it shuts anything, which is how the unsent farewell
    // still arrives.
    line.SetDtr(false);
    EXPECT_EQ(CallerReads(e, 5), "Bye..");
    EXPECT_TRUE(CallerSeesEnd(e));
    EXPECT_NE(fcntl(e.door_out, F_GETFD), -1) << "the descriptor number stays taken";
    // Dropped before it reaches the queue, because the output is marked closed although the
    // carrier may still stand.
    line.Transmit("gone");
    line.Drain();
    line.Release();
  }
}

TEST(PosixLineTest, APseudoTerminalWithoutDtrStaysUpWhenItIsLowered) {
  LineEnds e(LineKind::kPty);
  PosixLine line(e.door_in, e.door_out);
  ASSERT_TRUE(line.Initialise());
  // On a tty the result of the ioctl is ignored and the output is not marked closed, so later text
  // still goes out.
  line.SetDtr(false);
  line.Transmit("still here");
  line.WriteOut();
  EXPECT_EQ(CallerReads(e, 10), "still here");
  EXPECT_TRUE(line.CarrierPresent());
}

TEST(PosixLineTest, PurgeDropsWhatWasTypedAhead) {
  for (LineKind kind : kLineKinds) {
    LineEnds e(kind);
    SCOPED_TRACE(e.name);
    PosixLine line(e.door_in, e.door_out);
    ASSERT_TRUE(line.Initialise());
    CallerWrites(e, "ab");
    AwaitDoorInput(e);
    ASSERT_TRUE(line.DataWaiting());  // now in the line's own buffer
    CallerWrites(e, "cd");            // and this still with the system
    AwaitDoorInput(e);
    // Has to empty both places: the line's buffer is cleared, then the system's share is flushed
    // on a tty or read and thrown away elsewhere.
    line.Purge();
    EXPECT_FALSE(line.DataWaiting());
    CallerWrites(e, "e");
    EXPECT_EQ(DoorReceives(line, 1), "e");
  }
}

// Compares field by field, as a memcmp would also take in any padding in the structure.
bool SameSettings(const struct termios& a, const struct termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && cfgetispeed(&a) == cfgetispeed(&b) &&
         cfgetospeed(&a) == cfgetospeed(&b) &&
         std::equal(std::begin(a.c_cc), std::end(a.c_cc), std::begin(b.c_cc));
}

TEST(PosixLineTest, ATtyIsRawWhileInUseAndLeftAsItWas) {
  LineEnds e(LineKind::kPty);
  struct termios board = {};
  ASSERT_EQ(tcgetattr(e.door_in, &board), 0);
  cfsetspeed(&board, B19200);
  ASSERT_EQ(tcsetattr(e.door_in, TCSANOW, &board), 0);
  // Read back because tcsetattr reports success even if it made only some of the changes; what the
  // terminal really holds is the yardstick.
  ASSERT_EQ(tcgetattr(e.door_in, &board), 0);
  ASSERT_NE(board.c_lflag & ICANON, 0u);

  // Both rounds use the same terminal, so the second also starts from what the first one put back.
  for (bool release : {true, false}) {
    SCOPED_TRACE(release ? "released" : "destroyed");
    {
      PosixLine line(e.door_in, e.door_out);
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
  LineEnds e(LineKind::kSocket);
  {
    PosixLine line(e.door_in, e.door_out);
    line.Transmit("early");
    line.WriteOut();
    line.SetDtr(false);
    line.Purge();
    line.Drain();
    // The block ends here to run the destructor too, which must neither write nor restore on a
    // line that was never initialised.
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
  // Nothing may open a descriptor between this and Initialise, or the freed number could be taken
  // again and look open.
  close(fds[0]);
  PosixLine line(fds[0], fds[1]);
  EXPECT_FALSE(line.Initialise());
  line.Transmit("x");
  line.WriteOut();
  EXPECT_FALSE(line.CarrierPresent());
  EXPECT_FALSE(line.DataWaiting());
  close(fds[1]);
}

TEST(PosixLineTest, TheInputWaitWakesForTheCallerOnlyWhileTheLineIsInUse) {
  LineEnds e(LineKind::kSocket);
  PosixClock clock;
  PosixLine line(e.door_in, e.door_out);
  PosixInputWait input({[&line] { return line.input_fd(); }});
  EXPECT_EQ(line.input_fd(), -1) << "before Initialise";
  ASSERT_TRUE(line.Initialise());
  EXPECT_EQ(line.input_fd(), e.door_in);
  // Nothing asks DataWaiting after this, so the byte stays with the system, where poll can see it;
  // once buffered, input_fd would give -1.
  CallerWrites(e, "k");
  int64_t start = clock.MonotonicMs();
  input.WaitForInput(60000);
  EXPECT_LT(clock.MonotonicMs() - start, 30000);
  line.Release();
  EXPECT_EQ(line.input_fd(), -1) << "after Release";
}

TEST(PosixLineTest, AHangUpSignalIsALostCarrier) {
  // Runs in a child process, since signal handlers belong to the whole process and would outlast
  // the test. Exit code 2 means the set-up failed, 1 that the carrier survived the signal, 0 that
  // it was lost.
  EXPECT_EXIT(
      {
        LineEnds e(LineKind::kSocket);
        PosixLine line(e.door_in, e.door_out);
        if (!line.Initialise() || !line.CarrierPresent()) std::_Exit(2);
        InstallSignalHandlers();
        raise(SIGHUP);
        std::_Exit(line.CarrierPresent() ? 1 : 0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace zorpy
