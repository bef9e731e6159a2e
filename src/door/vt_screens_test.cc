// A whole visit of an ANSI caller, with every screen as two terminals show
// it: a VT-style one (libvterm, as xterm, PuTTY or tmux do) and the door's
// own reading of ANSI as the PC terminals it was made for read it. Every time
// the door waits, the two screens must look the same to the caller.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "door/door.h"
#include "io/coded_output.h"
#include "io/door_init.h"
#include "io/open_link.h"
#include "testing/fake_host.h"
#include "testing/test_run.h"
#include "testing/test_screen.h"
#include "wall/history_file.h"
#include "wall/one_liner_files.h"

namespace zorpy {
namespace {

// The sysop's terminal of the fake host, noting how much the caller had been
// sent each time the door was about to wait.
class WaitRecorder : public ConsoleDevice {
 public:
  explicit WaitRecorder(FakeHost* host) : host_(host) {}

  bool HasColours() override { return true; }
  void SetRemote(bool remote) override { host_->console.SetRemote(remote); }
  void Paint(const Cell* cells, int column, int row) override {
    if (waits.empty() || waits.back() != host_->line.sent.size())
      waits.push_back(host_->line.sent.size());
    host_->console.Paint(cells, column, row);
  }
  bool Visible() override { return true; }
  void Bell() override {}
  bool KeyPending() override { return host_->console.KeyPending(); }
  uint8_t ReadKey() override { return host_->console.ReadKey(); }
  bool KeysEnded() override { return host_->console.KeysEnded(); }
  void Report(std::string_view line) override { host_->console.Report(line); }
  void Restore() override {}

  std::vector<size_t> waits;

 private:
  FakeHost* host_;
};

// A cell as the caller sees it: a character in a colour, or, where the two
// colours are the same, nothing but the background.
std::string Seen(uint8_t ch, uint8_t attr) {
  uint8_t foreground = attr & 15, background = (attr >> 4) & 7;
  if (ch == ' ' || ch == 0 || ch == 255 || foreground == background)
    return " /" + std::to_string(background);
  return std::string(1, static_cast<char>(ch)) + "/" + std::to_string(attr & 0x7f);
}

std::string Row(const TestScreen& screen, int row) {
  std::string seen;
  for (int column = 1; column <= kScreenColumns; ++column)
    seen += Seen(screen.Char(column, row), screen.Attribute(column, row)) + " ";
  return seen;
}

std::string Row(const LocalConsole& screen, int row) {
  std::string seen;
  for (int column = 1; column <= kScreenColumns; ++column) {
    const Cell& cell = screen.At(column, row);
    seen += Seen(cell.ch, cell.attr) + " ";
  }
  return seen;
}

std::string ReadingText(const LocalConsole& screen) {
  std::string text;
  for (int row = 1; row <= kScreenRows; ++row) (text += screen.RowText(row)) += '\n';
  return text;
}

// Every time the door waited, the caller's screen after what it had been
// sent so far, as the VT terminal and the door's own reading show it, must
// be the same; returns how many were compared.
int CompareAtEveryWait(const std::string& sent, const std::vector<size_t>& waits) {
  // The door's own reading, on a screen without a status line.
  TestRun other;
  Layer& reading = other.io;
  DoorInit(reading, other.config);
  other.Open({.emulation = kAnsi, .rate = 0, .status_row = 0, .time_left = 0});
  TestScreen vt;
  size_t done = 0;
  int compared = 0;
  for (size_t upto : waits) {
    std::string_view part = std::string_view(sent).substr(done, upto - done);
    done = upto;
    OutAnsiLine(reading, part, 0);
    vt.CatchCp437(part);
    if (sent.find("ANSi Detected!") >= upto) continue;  // the request and its answer
    ++compared;
    for (int row = 1; row <= kScreenRows; ++row) {
      EXPECT_EQ(Row(vt, row), Row(reading.screen, row))
          << "row " << row << " after " << upto << " bytes; the VT terminal shows:\n"
          << vt.Text() << "and the door's own reading:\n"
          << ReadingText(reading.screen);
      if (Row(vt, row) != Row(reading.screen, row)) return compared;
    }
  }
  return compared;
}

constexpr std::string_view kDropFile =
    "THE DEMO BOARD\r\nJOHN\r\nSYSOP\r\nCOM1\r\n38400\r\n0\r\nJANE\r\nDOE\r\n"
    "SPRINGFIELD\r\n1\r\n100\r\n60\r\n";

TEST(VtScreensTest, EveryScreenOfAnAnsiVisitLooksTheSameOnAVtTerminal) {
  FakeHost host;
  WaitRecorder recorder(&host);
  Env env = host.env();
  env.console = &recorder;
  host.dir.Write("DORINFO1.DEF", kDropFile);
  OneLinerEntry entry{"Jane Doe", "Greetings from the wall!", 11, "\x1b[0;1;36m", true};
  host.dir.Write(kAnsName, AnsFileBytes(entry));
  host.dir.Write(kAscName, AscFileBytes(entry));
  host.line.SendAt(1010, "\x1b[12;40R");  // just after the line's one-second wake
  // One answer to each prompt in turn: the title, R and the reader, W, the
  // colour, the line, save, not anonymous, centred, the saving step, Q and
  // the quit screen.
  int64_t at = 5000;
  for (std::string_view key : {" ", "r", " ", "w", "11\r", "Hello, VT terminals\r", "y", "n",
                               "y", " ", "q", " "}) {
    host.line.SendAt(at, key);
    at += 4000;
  }
  EXPECT_EQ(RunDoor(env), 0);
  const std::string& sent = host.line.sent;
  ASSERT_NE(sent.find("Hello, VT terminals"), std::string::npos) << "the whole visit ran";
  EXPECT_GT(CompareAtEveryWait(sent, recorder.waits), 12);
}

TEST(VtScreensTest, ThePageOfEarlierOneLinersLooksTheSameOnAVtTerminal) {
  for (int shown : {1, 10, 40}) {
    SCOPED_TRACE("ZORPY_HISTORY=" + std::to_string(shown));
    FakeHost host;
    WaitRecorder recorder(&host);
    Env env = host.env();
    env.console = &recorder;
    host.dir.Write("DORINFO1.DEF", kDropFile);
    // Every colour, centred and not, the longest texts and names, and
    // lines from another board among them; the last is on the wall.
    std::vector<HistoryRecord> records;
    for (int n = 1; n <= 45; ++n) {
      HistoryRecord r;
      r.time = 1797974100 + n;
      if (n % 3 == 0) {
        r.msgid = "21:1/100 " + std::to_string(10000000 + n);
        r.board = n % 2 ? std::string(78, 'B') : "Far Away BBS";
      } else {
        r.serial = static_cast<uint32_t>(n);
        r.board = "The Demo Board";
      }
      r.author = n % 5 ? "Author " + std::to_string(n) : std::string(78, 'A');
      r.text = n % 7 ? "Text of number " + std::to_string(n) : std::string(78 - n % 2, 'T');
      r.colour = static_cast<uint8_t>(n % 16);
      r.centred = n % 2 == 0;
      r.id = HistoryRecordId(r);
      records.push_back(r);
    }
    host.dir.Write(kHistoryName, HistoryFileBytes(records));
    OneLinerEntry entry = EntryOfRecord(records.back());
    host.dir.Write(kDatName, DatFileBytes(entry));
    host.dir.Write(kAnsName, AnsFileBytes(entry));
    host.dir.Write(kAscName, AscFileBytes(entry));
    host.line.SendAt(1010, "\x1b[12;40R");
    // The title, R, the reader's key, a key for each screen of the page, Q
    // and the quit screen.
    std::vector<std::string_view> keys = {" ", "r", " "};
    for (int screen = 0; screen < (shown + 7) / 8; ++screen) keys.push_back(" ");
    keys.insert(keys.end(), {"q", " "});
    int64_t at = 5000;
    for (std::string_view key : keys) {
      host.line.SendAt(at, key);
      at += 4000;
    }
    EXPECT_EQ(RunDoor(env, CallerCharset::kCp437, shown), 0);
    const std::string& sent = host.line.sent;
    ASSERT_NE(sent.find("The Earlier ZoRpY/*/oNE lInErs Read..."), std::string::npos);
    EXPECT_GE(CompareAtEveryWait(sent, recorder.waits), 5 + (shown + 7) / 8);
  }
}

}  // namespace
}  // namespace zorpy
