#include "wall/reader.h"

#include <gtest/gtest.h>

#include <vector>

#include "io/open_link.h"
#include "io/product.h"
#include "io/text.h"
#include "io/wait.h"
#include "testing/test_run.h"
#include "testing/fake_wall_log.h"
#include "wall/one_liner_files.h"

namespace zorpy {
namespace {

const std::string kRule80(80, static_cast<char>(196)), kRule79(79, static_cast<char>(196));
const std::string kPrompt = CenterText("* Press Any Key *", 80);

// A saved one-liner's two display files, as a save writes them; the door's
// own prompt follows them.
const OneLinerEntry kEntry{"Jane Doe", "Hello", 10, "\x1b[0;1;32m", false};
const std::string kAnsFile = AnsFileBytes(kEntry), kAscFile = AscFileBytes(kEntry);

struct ReaderTest : ::testing::Test, TestRun {
  ReaderTest() { config.info.CallerName = "Jane Doe"; }
  // R with `key` typed ahead, and the sysop's screen as the next wait shows it.
  void Read(std::string_view key) {
    host.line.Send(key);
    ReadOneLiner(WallVisit{io, log, author, last_key});
    PrepareToWait(io);
  }
  std::string Row(int row) { return io.screen.RowText(row); }

  FakeWallLog log{io};
  std::string author = "An \"Anonymous\" ZoRpY Person";
  uint8_t last_key = 0;
};

TEST_F(ReaderTest, WithoutAOneLinerAPlainCallerGetsTheEmptyFrame) {
  OpenForCaller(kPlain);
  Read("q");
  EXPECT_EQ(host.line.sent, "\f" + kRule80 + PadRight(CenterText(kCreditLine, 80), 80) + kRule80 +
                                "The Current ZoRpY/*/oNE lInEr Reads...\r\n" + kRule79 + kRule79 +
                                kPrompt);
  EXPECT_EQ(last_key, 'q');  // as typed
  // The log names the caller, whatever name the one-liners are signed with.
  EXPECT_EQ(log.lines, std::vector<std::string>{"21:15 - Jane Doe Read the Current Oneliner.."});
}

TEST_F(ReaderTest, WithoutAOneLinerAnAnsiCallerGetsTheFrameInColour) {
  OpenForCaller(kAnsi);
  Read("Q");
  EXPECT_EQ(last_key, 'Q');
  EXPECT_EQ(log.lines.size(), 1u);
  const std::string& sent = host.line.sent;
  // After the full row, the cursor is put on the next one for VT terminals.
  EXPECT_TRUE(sent.starts_with("\x1b[2J\x1b[H\x1b[0;34;40m" + kRule80 + "\x1b[2;1H\x1b[1;37;40m\x1b[44m"))
      << ::testing::PrintToString(sent.substr(0, 120));
  EXPECT_TRUE(sent.ends_with("\x1b[1;37;40m" + kPrompt));
  // On the local screen: the rule in blue, the credit line white on blue,
  // the heading, then the two 79-column rules run into each other.
  EXPECT_EQ(Row(1), kRule80);
  EXPECT_EQ(io.screen.At(1, 1).attr, 1);
  EXPECT_EQ(Row(2), PadRight(CenterText(kCreditLine, 80), 80));
  EXPECT_EQ(io.screen.At(1, 2).attr, 0x1F);
  EXPECT_EQ(Row(3), kRule80);
  EXPECT_EQ(Row(4).substr(0, 39), "The Current ZoRpY/*/oNE lInEr Reads... ");
  EXPECT_EQ(io.screen.At(1, 4).attr, 15);
  EXPECT_EQ(Row(5), kRule80);
  EXPECT_EQ(Row(6).substr(0, 78), kRule80.substr(0, 78));
  EXPECT_EQ(Row(6).substr(78) + Row(7).substr(0, 46), kPrompt);
  EXPECT_EQ(io.screen.At(1, 7).attr, 15);
}

TEST_F(ReaderTest, ASavedOneLinerIsShownByEmulationWithTheDoorsPromptBelow) {
  host.dir.Write("ZORPY1.ANS", kAnsFile);
  host.dir.Write("ZORPY1.ASC", kAscFile);
  OpenForCaller(kAnsi);
  Read("x");
  EXPECT_EQ(host.line.sent, "\x1b[2J\x1b[H" + kAnsFile + "\r\n\r\n" + kPrompt);
  EXPECT_EQ(io.screen.At(1, 2).ch, ' ');  // the frame from column 2 to 79
  EXPECT_EQ(io.screen.At(2, 2), (Cell{250, 13}));
  EXPECT_EQ(io.screen.At(3, 2), (Cell{196, 7}));
  EXPECT_EQ(io.screen.At(79, 2), (Cell{250, 13}));
  EXPECT_EQ(io.screen.At(80, 2).ch, ' ');
  EXPECT_EQ(Row(3).substr(0, 18), "  Jane Doe Says...");
  EXPECT_EQ(io.screen.At(1, 4), (Cell{'H', 10}));
  EXPECT_EQ(Row(7).substr(0, 53), std::string(26, ' ') + "Press [EnTEr] to Continue: ");
  EXPECT_EQ(Row(9), PadRight(kPrompt, 80));
  EXPECT_EQ(io.screen.At(40, 9).attr, 15);  // the file's last colour, bright white
  EXPECT_EQ(log.lines.size(), 1u);

  TestRun plain_run;
  FakeHost& plain_host = plain_run.host;
  plain_host.dir.Write("ZORPY1.ANS", kAnsFile);
  plain_host.dir.Write("ZORPY1.ASC", kAscFile);
  Layer& plain = plain_run.io;
  plain_run.config.info.BaudRate = 2400;
  plain_run.config.info.TimeLeft = 3600;
  OpenLink(plain, plain_run.config, 25);
  plain_host.line.sent.clear();
  plain_host.line.Send("x");
  ReadOneLiner(WallVisit{plain, log, author, last_key});
  PrepareToWait(plain);
  EXPECT_EQ(plain_host.line.sent, "\f" + kAscFile + "\r\n\r\n" + kPrompt);
  EXPECT_EQ(plain.screen.RowText(9).substr(0, 52),
            std::string(25, ' ') + "Press [EnTEr] to Continue:\x01");
}

TEST_F(ReaderTest, AnAnsiCallerWithOnlyThePlainFileSeesItAndNoFrame) {
  host.dir.Write("ZORPY1.ASC", kAscFile);
  OpenForCaller(kAnsi);
  Read("x");
  EXPECT_EQ(host.line.sent, "\x1b[2J\x1b[H" + kAscFile + "\r\n\r\n" + kPrompt);
  EXPECT_EQ(Row(4).substr(0, 17), " Jane Doe Says.. ");
}

}  // namespace
}  // namespace zorpy
