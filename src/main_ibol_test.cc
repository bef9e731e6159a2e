// The real binaries on two boards that share one-liners over echomail, with
// Debian's crashmail and binkd carrying them on loopback: a caller's save on
// board A, zorpy-wall ibol on A, A's tosser's scan, a binkd session, B's
// toss, zorpy-wall ibol on B; then a caller on B sees A's line under A's
// board on the history page, cell for cell through the terminal emulator.
// And back from B to A, and a second round that adds nothing twice.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "host/posix_files.h"
#include "testing/test_caller.h"
#include "testing/test_door_process.h"
#include "testing/test_ftn_systems.h"
#include "testing/test_screen.h"
#include "testing/test_temp_dir.h"
#include "wall/history_file.h"

namespace zorpy {
namespace {

namespace fs = std::filesystem;

// A board: its wall, in the one node directory, and what its ibol says.
struct Board {
  std::string name;
  std::string address;
  const FtnSystem* system;
  TempDir wall;
};

DoorOptions WithHistory() {
  DoorOptions options;
  options.environment.push_back("ZORPY_HISTORY=10");
  return options;
}

// zorpy-wall ibol on the board; what it printed, or why it failed.
std::string Ibol(const Board& board, int* code) {
  DoorOptions options;
  options.keep_errors = true;
  DoorProcess tool(ZORPY_WALL_BINARY, board.wall.path(),
                   {"ibol", "--area", board.system->area, "--address", board.address, "--origin",
                    board.name + " on loopback", "--board", board.name},
                   options);
  *code = tool.WaitForExit(kPromptTimeoutMs).value_or(-1);
  return tool.received() + tool.errors();
}

std::vector<HistoryRecord> History(const Board& board) {
  PosixFiles files(board.wall.path());
  std::vector<HistoryRecord> records;
  EXPECT_EQ(ReadKeptHistory(files, &records), 0);
  return records;
}

// Every file of the wall and of the area, by name, with its bytes.
std::string Everything(const Board& board) {
  std::vector<fs::path> paths;
  for (const std::string& dir : {board.wall.path(), board.system->area})
    for (const auto& entry : fs::directory_iterator(dir)) paths.push_back(entry.path());
  std::sort(paths.begin(), paths.end());
  std::string all;
  for (const fs::path& path : paths) {
    std::ifstream in(path, std::ios::binary);
    all += path.string() + "\n" + std::string(std::istreambuf_iterator<char>(in), {}) + "\n";
  }
  return all;
}

std::string Padded(std::string row) {
  row.resize(80, ' ');
  return row;
}

TEST(IbolRoundTest, ALineSavedOnOneBoardIsOnTheOthersHistoryPageAndNothingComesTwice) {
  if (!FtnSystems::Installed()) GTEST_SKIP() << "crashmail and binkd are not installed";
  FtnSystems systems;
  Board a{"Board A", "21:1/100", &systems.a(), {}};
  Board b{"Board B", "21:1/101", &systems.b(), {}};
  a.wall.Write("DORINFO1.DEF", DropFile());
  b.wall.Write("DORINFO1.DEF", DropFile({"SAM", "SMITH"}));

  {
    DoorProcess door(ZORPY_BINARY, a.wall.path(), {}, WithHistory());
    Caller caller(door);
    ASSERT_TRUE(caller.ArriveWithAnsi() && caller.Write({"14", "Hello from A", false, false}) &&
                caller.Quit())
        << caller.failure();
    ASSERT_EQ(door.WaitForExit(kPromptTimeoutMs), 0) << door.Ending();
  }
  int code = 0;
  EXPECT_EQ(Ibol(a, &code), "ibol: posted 1, added 0, held 0, skipped 0\n");
  ASSERT_EQ(code, 0);
  std::string why;
  ASSERT_TRUE(systems.Carry(systems.a(), systems.b(), &why)) << why;
  EXPECT_EQ(Ibol(b, &code), "ibol: posted 0, added 1, held 0, skipped 0\n");
  ASSERT_EQ(code, 0);

  {
    DoorProcess door(ZORPY_BINARY, b.wall.path(), {}, WithHistory());
    Caller caller(door);
    ASSERT_TRUE(caller.ArriveWithAnsi() && caller.Answer(kMenuPrompt, "r") &&
                caller.Answer(kReaderPrompt, " ") && caller.Expect(kHistoryLastPrompt))
        << caller.failure();
    TestScreen screen;
    screen.CatchCp437(door.received());
    int row = 1;
    while (row < 25 && !screen.Row(row).starts_with(" Jane Doe of ")) ++row;
    ASSERT_LT(row, 25) << screen.Text();
    EXPECT_EQ(screen.Row(row), Padded(" Jane Doe of Board A Said..."));
    EXPECT_EQ(screen.Row(row + 1), Padded(" Hello from A"));
    EXPECT_EQ(screen.Attribute(2, row), 13);   // the author
    EXPECT_EQ(screen.Attribute(11, row), 8);   // " of "
    EXPECT_EQ(screen.Attribute(14, row), 11);  // the board
    EXPECT_EQ(screen.Attribute(2, row + 1), 14);  // the line in A's caller's colour
    door.Send(" ");
    ASSERT_TRUE(caller.Write({"9", "And back from B", true, false}) && caller.Quit())
        << caller.failure();
    ASSERT_EQ(door.WaitForExit(kPromptTimeoutMs), 0) << door.Ending();
  }
  EXPECT_EQ(Ibol(b, &code), "ibol: posted 1, added 0, held 0, skipped 0\n");
  ASSERT_TRUE(systems.Carry(systems.b(), systems.a(), &why)) << why;
  EXPECT_EQ(Ibol(a, &code), "ibol: posted 0, added 1, held 0, skipped 0\n");
  std::vector<HistoryRecord> on_a = History(a);
  ASSERT_EQ(on_a.size(), 2u);
  EXPECT_EQ(on_a[0].author, kAnonymousAuthor);  // before the one on A's wall
  EXPECT_EQ(on_a[0].board, "Board B");
  EXPECT_EQ(on_a[0].text, "And back from B");
  EXPECT_EQ(on_a[0].colour, 9);
  EXPECT_EQ(on_a[0].msgid.substr(0, 9), "21:1/101 ");
  EXPECT_EQ(on_a[1].text, "Hello from A");

  // A second round: nothing goes out, nothing comes in, nothing changes.
  const std::string a_before = Everything(a), b_before = Everything(b);
  EXPECT_EQ(Ibol(a, &code), "ibol: posted 0, added 0, held 0, skipped 0\n");
  EXPECT_EQ(Ibol(b, &code), "ibol: posted 0, added 0, held 0, skipped 0\n");
  ASSERT_TRUE(systems.Carry(systems.a(), systems.b(), &why)) << why;
  ASSERT_TRUE(systems.Carry(systems.b(), systems.a(), &why)) << why;
  EXPECT_EQ(Ibol(a, &code), "ibol: posted 0, added 0, held 0, skipped 0\n");
  EXPECT_EQ(Ibol(b, &code), "ibol: posted 0, added 0, held 0, skipped 0\n");
  EXPECT_EQ(Everything(a), a_before);
  EXPECT_EQ(Everything(b), b_before);
  EXPECT_EQ(History(a).size(), 2u);
  EXPECT_EQ(History(b).size(), 2u);
}

}  // namespace
}  // namespace zorpy
