// The real binary as a board runs it: in a node directory, with the caller on
// a socket as its standard input and output.
#include <signal.h>

#include <gtest/gtest.h>

#include <string>

#include "testing/test_door_process.h"
#include "testing/test_temp_dir.h"

namespace zorpy {
namespace {

constexpr std::string_view kCursorRequest = "\x1b[6n\b\b\b\b";
constexpr int kTimeoutMs = 20000;

struct BinaryTest : ::testing::Test {
  void SetUp() override {
    node.Write("DORINFO1.DEF",
               "THE DEMO BOARD\r\nJOHN\r\nSYSOP\r\nCOM1\r\n2400\r\n0\r\nJANE\r\nDOE\r\n"
               "SPRINGFIELD\r\n1\r\n100\r\n60\r\n");
  }
  TempDir node;
};

// Answers the door's cursor request as an ANSI terminal does.
void AnswerAsAnsi(DoorProcess& door) {
  ASSERT_TRUE(door.ReadUntil(kCursorRequest, kTimeoutMs));
  EXPECT_TRUE(door.received().starts_with(kCursorRequest)) << "the first bytes";
  door.Send("\x1b[12;40R");
  ASSERT_TRUE(door.ReadUntil("ANSi Detected!", kTimeoutMs));
}

TEST_F(BinaryTest, ACallerOnASocketIsAskedForTheCursorAndQuitsWithTheLineUp) {
  DoorProcess door(ZORPY_BINARY, node.path());
  AnswerAsAnsi(door);
  // A key whenever the door waits for one, until it has quit.
  EXPECT_EQ(door.PressUntilExit("q", 300, kTimeoutMs), 0);
  EXPECT_NE(door.received().find("Your Selection, ZoRpYbOy : "), std::string::npos);
  EXPECT_TRUE(door.LineUp()) << "the board gets the caller back";
  EXPECT_NE(node.Read("ZORPY1.LOG").find("Fired Up by Jane Doe at 2400 BPS"),
            std::string::npos);
}

TEST_F(BinaryTest, ACallerHangingUpOrAHangUpSignalEndsTheDoorAsALostCarrier) {
  for (int how : {0, SIGHUP, SIGTERM}) {
    SCOPED_TRACE(how);
    TempDir other;
    other.Write("DORINFO1.DEF", node.Read("DORINFO1.DEF"));
    DoorProcess visit(ZORPY_BINARY, other.path());
    AnswerAsAnsi(visit);
    if (how == 0) {
      visit.HangUp();
    } else {
      visit.Signal(how);
    }
    EXPECT_EQ(visit.WaitForExit(kTimeoutMs), 0);
  }
}

TEST_F(BinaryTest, ACallerHangingUpAtTheMenuEndsTheDoorWithinTwoSeconds) {
  constexpr std::string_view kPrompt = "Your Selection, ZoRpYbOy : ";
  DoorProcess door(ZORPY_BINARY, node.path());
  AnswerAsAnsi(door);
  // Any screen before the menu gets a key; at the menu '?' only redraws it.
  size_t from = door.received().size();
  for (int tries = 0; tries < 5 && !door.ReadUntil(kPrompt, 3000, from); ++tries)
    door.Send("?");
  door.ReadFor(200);
  ASSERT_TRUE(door.received().ends_with(kPrompt)) << "not waiting at the menu";
  door.HangUp();
  EXPECT_EQ(door.WaitForExit(2000), 0);
  std::string log = node.Read("ZORPY1.LOG");
  EXPECT_NE(log.find("Fired Up by Jane Doe"), std::string::npos);
  EXPECT_EQ(log.find("has Quit"), std::string::npos);
}

}  // namespace
}  // namespace zorpy
