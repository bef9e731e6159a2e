// The launcher and the door started exactly as each board the README's guide
// covers starts them: its working directory, its arguments, its drop file's
// name and lines, the line it hands over (a cooked pseudo-terminal with its
// own quirks, or a socket) and the way it hangs up. On every board one node
// writes and quits, and a second node reads that one-liner and hangs up.
#include <signal.h>
#include <termios.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "testing/test_caller.h"
#include "testing/test_door_process.h"
#include "testing/test_temp_dir.h"
#include "testing/test_terminal.h"
#include "wall/one_liner_files.h"

namespace zorpy {
namespace {

namespace fs = std::filesystem;

// A drop file's twelve lines, CR LF ended.
std::string DropLines(const std::vector<std::string>& lines) {
  std::string bytes;
  for (const std::string& line : lines) (bytes += line) += "\r\n";
  return bytes;
}

// The control-character table in BSD's layout, which one board copies into
// the pseudo-terminal as it is: read by Linux's indices, interrupt is ^D,
// erase and quit are 0xff, VMIN 18 and VTIME 21, start ^C and stop ^\.
void BsdControlCharacters(termios* settings) {
  // VEOF VEOL VEOL2 VERASE VWERASE VKILL VREPRINT - VINTR VQUIT VSUSP VDSUSP
  // VSTART VSTOP VLNEXT VDISCARD VMIN VTIME VSTATUS, in BSD's order.
  const cc_t bsd[] = {0x04, 0xff, 0xff, 0x7f, 0x17, 0x15, 0x12, 0xff, 0x03, 0x1c,
                      0x1a, 0x19, 0x11, 0x13, 0x16, 0x0f, 1,    0,    0x14};
  std::fill(std::begin(settings->c_cc), std::end(settings->c_cc), cc_t{0});
  std::copy(std::begin(bsd), std::begin(bsd) + std::min<size_t>(std::size(bsd), NCCS),
            settings->c_cc);
}

// How a board starts the launcher for one node.
struct Start {
  std::string directory;
  std::vector<std::string> arguments;
  DoorOptions options;
};

struct Board {
  std::string name;
  // Writes node `node`'s drop file under `root`, with the wall in
  // `root`/wall, and says how the board starts the launcher for it.
  std::function<Start(const TempDir& root, int node)> start;
  std::string caller;  // the name the door makes of the drop file's
  bool pty;            // a pseudo-terminal, hung up by SIGHUP; else a socket, closed
};

void PrintTo(const Board& board, std::ostream* out) { *out << board.name; }

DoorOptions OnTerminal() {
  DoorOptions options;
  options.line = DoorOptions::Line::kPty;
  return options;
}

// A native door of the abracadabra module: started in the directory of its
// `cmd`, with `args` of the wall and {dropFilePath}; DORINFOn.DEF in a
// directory of the node's own, with the user name on both name lines and 2
// on the graphics line for an ANSI caller.
Start Enigma(const TempDir& root, int node) {
  std::string directory = "enigma/drop/node" + std::to_string(node);
  fs::create_directories(root.path() + "/" + directory);
  std::string drop = directory + "/DORINFO" + std::to_string(node) + ".DEF";
  root.Write(drop, DropLines({"Demo Board", "Sam", "Sysop", "COM1", "57600", "0",
                                      "jane", "jane", "Springfield", "2", "10", "60"}));
  return {fs::path(ZORPY_LAUNCHER).parent_path().string(),
          {root.path() + "/wall", root.path() + "/" + drop},
          OnTerminal()};
}

// A chain with Exec Mode STDIO: started in the node's temp directory with
// `zorpy-node WALL %D`, %D the lower-case dorinfo1.def there; descriptors 3
// and 6 leaked into the door and the control characters in BSD's layout.
Start Wwiv(const TempDir& root, int node) {
  std::string temp = root.path() + "/wwiv/e/" + std::to_string(node) + "/temp";
  fs::create_directories(temp);
  std::string drop = temp + "/dorinfo1.def";
  root.Write(drop.substr(root.path().size() + 1), DropLines({"Demo Board", "Sam Sysop", "", "COM1", "38400 BAUD,N,8,1",
                                      "0", "JANE", "DOE", "Springfield", "1", "10", "60"}));
  Start start{temp, {root.path() + "/wall", drop}, OnTerminal()};
  start.options.board_settings = BsdControlCharacters;
  start.options.leaked_descriptors = {3, 6};
  return start;
}

// A board that hands the door the caller's socket as standard input and
// output, from a directory of its own.
Start SocketBoard(const TempDir& root, int node) {
  std::string directory = "sockets/node" + std::to_string(node);
  fs::create_directories(root.path() + "/" + directory);
  std::string drop = directory + "/DORINFO" + std::to_string(node) + ".DEF";
  root.Write(drop, DropFile(BoardCall{.rate = 57600}));
  return {root.path(), {root.path() + "/wall", root.path() + "/" + drop}, DoorOptions{}};
}

const Board kBoards[] = {
    {"Enigma", Enigma, "Jane Jane", true},
    {"Wwiv", Wwiv, "Jane Doe", true},
    {"SocketBoard", SocketBoard, "Jane Doe", false},
};

struct BoardLaunchTest : ::testing::TestWithParam<Board> {
  void SetUp() override { fs::create_directory(root.path() + "/wall"); }
  TempDir root;
};

TEST_P(BoardLaunchTest, AWriteAndQuitThenAReadOnASecondNodeAndAHangUp) {
  const Board& board = GetParam();
  const Writing writing{"14", "Written under " + board.name, false, false};

  Start first = board.start(root, 1);
  DoorProcess one(ZORPY_LAUNCHER, first.directory, first.arguments, first.options);
  Caller writer(one);
  ASSERT_TRUE(writer.ArriveWithAnsi() && writer.Write(writing) && writer.Quit())
      << writer.failure();
  EXPECT_EQ(one.WaitForExit(kPromptTimeoutMs), 0) << one.Ending();
  EXPECT_TRUE(one.LineUp()) << "a quit leaves the caller with the board";
  if (board.pty) {
    EXPECT_TRUE(SameSettings(one.LineSettings().value(), one.StartingSettings()))
        << "the board gets its terminal back as it handed it over";
  }
  EXPECT_EQ(root.Read("wall/ZORPY1.DAT"), DatFileBytes(EntryFor(writing, board.caller)));

  Start second = board.start(root, 2);
  DoorProcess two(ZORPY_LAUNCHER, second.directory, second.arguments, second.options);
  Caller reader(two);
  ASSERT_TRUE(reader.ArriveWithAnsi() && reader.Expect(kMenuPrompt)) << reader.failure();
  size_t read_from = two.received().size();
  two.Send("?");  // the menu again, for Read to find
  ASSERT_TRUE(reader.Read() && reader.Expect(kMenuPrompt)) << reader.failure();
  EXPECT_NE(two.received().find(writing.text, read_from), std::string::npos)
      << "the second node reads the first one's save";
  if (board.pty) {
    two.Signal(SIGHUP);  // the terminal stays open
  } else {
    two.HangUp();
  }
  EXPECT_EQ(two.WaitForExit(kPromptTimeoutMs), 0) << two.Ending();

  std::string log = root.Read("wall/ZORPY1.LOG");
  EXPECT_NE(log.find("Fired Up by " + board.caller + " at "), std::string::npos) << log;
  EXPECT_NE(log.find(board.caller + " has Quit and Returned to the BBS"), std::string::npos)
      << log;
  EXPECT_NE(log.rfind("Fired Up by"), log.find("Fired Up by")) << "both visits: " << log;
}

INSTANTIATE_TEST_SUITE_P(Boards, BoardLaunchTest, ::testing::ValuesIn(kBoards),
                         [](const ::testing::TestParamInfo<Board>& param) {
                           return param.param.name;
                         });

}  // namespace
}  // namespace zorpy
