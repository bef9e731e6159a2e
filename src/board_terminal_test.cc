// The real binary on a pseudo-terminal as a board hands it over: in cooked
// mode (echo, ICRNL, ONLCR), as the door's standard input, output and error
// and its controlling terminal; and the board's hang-ups, by a signal while
// the terminal stays open or by closing it.
#include <signal.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "testing/test_caller.h"
#include "testing/test_door_process.h"
#include "testing/test_temp_dir.h"
#include "testing/test_terminal.h"
#include "wall/one_liner_files.h"

namespace zorpy {
namespace {

DoorOptions OnTerminal(bool sysop_terminal = false) {
  DoorOptions options;
  options.line = DoorOptions::Line::kPty;
  options.sysop_terminal = sysop_terminal;
  return options;
}

struct BoardTerminalTest : ::testing::Test {
  void SetUp() override { node.Write("DORINFO1.DEF", DropFile()); }
  TempDir node;
};

TEST_F(BoardTerminalTest, ACookedTerminalCarriesTheVisitUnchangedAndGetsItsModeBack) {
  DoorProcess door(ZORPY_BINARY, node.path(), {}, OnTerminal());
  Caller caller(door);
  const Writing writing{"14", "Typed on a terminal", false, false};
  EXPECT_TRUE(caller.ArriveWithAnsi() && caller.Write(writing) && caller.Quit())
      << caller.failure();
  EXPECT_EQ(door.WaitForExit(kPromptTimeoutMs), 0) << door.Ending();

  // The caller's Enter ended the line as CR: the one-liner was saved.
  EXPECT_EQ(node.Read("ZORPY1.DAT"),
            DatFileBytes(OneLinerEntry{"Jane Doe", "Typed on a terminal", 14, "", false}));
  const std::string& got = door.received();
  EXPECT_NE(got.find("\r\n"), std::string::npos);
  EXPECT_EQ(got.find("\r\r\n"), std::string::npos) << "the terminal doubled a line end";
  EXPECT_EQ(got.find("12;40R"), std::string::npos) << "the terminal echoed the caller's keys";
  EXPECT_TRUE(SameSettings(door.LineSettings().value(), door.StartingSettings()));
  EXPECT_TRUE(door.LineUp()) << "the board gets its terminal back";
}

TEST_F(BoardTerminalTest, AHangUpSignalWithTheTerminalOpenIsALostCarrierWithinTwoSeconds) {
  DoorProcess door(ZORPY_BINARY, node.path(), {}, OnTerminal(true));
  Caller caller(door);
  ASSERT_TRUE(caller.ArriveWithAnsi() && caller.Expect(kMenuPrompt)) << caller.failure();
  door.Signal(SIGHUP);
  EXPECT_EQ(door.WaitForExit(2000), 0);
  EXPECT_NE(door.sysop_received().find("* Lost Carrier!"), std::string::npos);
  EXPECT_EQ(door.received().find("Lost Carrier"), std::string::npos) << "local screen only";
  EXPECT_TRUE(SameSettings(door.LineSettings().value(), door.StartingSettings()));
}

TEST_F(BoardTerminalTest, ATerminalClosedByTheBoardIsALostCarrier) {
  DoorProcess door(ZORPY_BINARY, node.path(), {}, OnTerminal(true));
  Caller caller(door);
  ASSERT_TRUE(caller.ArriveWithAnsi() && caller.Expect(kMenuPrompt)) << caller.failure();
  door.HangUp();
  EXPECT_EQ(door.WaitForExit(kPromptTimeoutMs), 0);
  EXPECT_NE(door.sysop_received().find("* Lost Carrier!"), std::string::npos);
}

TEST_F(BoardTerminalTest, AFailedFilesReportStaysOffTheCallersTerminal) {
  // A log that cannot be opened ends the door at start-up with DOS error 5.
  std::filesystem::create_directory(node.path() + "/ZORPY1.LOG");
  DoorProcess door(ZORPY_BINARY, node.path(), {}, OnTerminal());
  EXPECT_EQ(door.WaitForExit(kPromptTimeoutMs), 5);
  EXPECT_EQ(door.received().find("Error"), std::string::npos) << door.received();
}

}  // namespace
}  // namespace zorpy
