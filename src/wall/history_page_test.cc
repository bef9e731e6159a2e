/*
 * Runs the reader's visit and checks what the page of earlier one-liners sends to the caller,
 * draws on the sysop's screen and leaves as the last key. Apart from the count test, the tests go
 * through ReadOneLiner. In the fixture, Wall writes the files first; Read then opens the call,
 * feeds timed keys and returns the bytes after the reader's own prompt. The first key answers that
 * prompt, the later ones the page's screens. Record(n) derives board, colour and centring from n,
 * so expected rows can be worked out from the number.
 */
#include "wall/history_page.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "io/door_init.h"
#include "io/coded_output.h"
#include "io/open_link.h"
#include "io/product.h"
#include "io/text.h"
#include "testing/fake_wall_log.h"
#include "testing/test_run.h"
#include "testing/test_screen.h"
#include "wall/history_file.h"
#include "wall/one_liner_files.h"
#include "wall/reader.h"

namespace zorpy {
namespace {

// The banner's rules fill all 80 columns and run on without CR LF; the page's own stop at 79 and
// end with one.
const std::string kRule80(80, static_cast<char>(196)), kRule79(79, static_cast<char>(196));
const std::string kReaderPrompt = CenterText("* Press Any Key *", 80);
const std::string kMorePrompt = CenterText("* Press Any Key for More *", 80);
const std::string kLastPrompt = CenterText("* Press Any Key to Return *", 80);
const std::string kHeading = "The Earlier ZoRpY/*/oNE lInErs Read...";

TEST(HistoryCountTest, OnlyAWholePositiveNumberTurnsThePageOn) {
  // std::from_chars takes neither a leading space nor a plus sign and stops at the first character
  // that is no digit, so " 5", "+5", "5 " and "5x" all give 0. The fifteen-digit value overflows
  // an int and counts as 99, the long negative one as 0.
  const struct {
    const char* value;
    int count;
  } cases[] = {{"", 0},  {"0", 0},     {"1", 1},   {"10", 10}, {"99", 99},
               {"100", 99}, {"123456789012345", 99}, {"-3", 0},  {"ten", 0}, {"5 ", 0},
               {" 5", 0}, {"+5", 0}, {"5x", 0}, {"-99999999999999", 0}};
  for (const auto& c : cases) EXPECT_EQ(ParseHistoryCount(c.value), c.count) << c.value;
}

// Record n of a history: saved here, or every third from another board.
HistoryRecord Record(int n) {
  HistoryRecord r;
  r.time = 1797974100 + n * 60;
  // Multiples of 3 carry a msgid: n = 9 gives "21:1/100 10000009", from Sam 9 of Far Away BBS.
  if (n % 3 == 0) {
    r.msgid = "21:1/100 " + std::to_string(10000000 + n);
    r.board = "Far Away BBS";
    r.author = "Sam " + std::to_string(n);
  } else {
    r.serial = static_cast<uint32_t>(n);
    r.board = "The Demo Board";
    r.author = "Jane " + std::to_string(n);
  }
  r.colour = static_cast<uint8_t>(n % 16);
  r.centred = n % 4 == 1;
  r.text = "One-liner number " + std::to_string(n);
  r.id = HistoryRecordId(r);
  return r;
}

struct HistoryPageTest : ::testing::Test, TestRun {
  // A history of records 1 to `count`, the last of them on the wall.
  void Wall(int count, bool last_on_wall = true) {
    std::vector<HistoryRecord> records;
    for (int n = 1; n <= count; ++n) records.push_back(Record(n));
    host.dir.Write(kHistoryName, HistoryFileBytes(records));
    if (!last_on_wall) return;
    // The files are built from the newest record, so IsOnTheWall finds its bytes in the DAT and
    // the page leaves that record out.
    OneLinerEntry entry = EntryOfRecord(records.back());
    host.dir.Write(kDatName, DatFileBytes(entry));
    host.dir.Write(kAnsName, AnsFileBytes(entry));
    host.dir.Write(kAscName, AscFileBytes(entry));
  }
  // R at the menu with the page on for `shown`, the caller pressing `keys`
  // in turn at each prompt; what the page sent, from after the reader's key.
  std::string Read(uint8_t emulation, int shown, std::string_view keys) {
    config.info.CallerName = "Jane Doe";
    OpenForCaller(emulation);
    // One key a second from now: with "xy", x arrives after 1 s for the reader's prompt and y
    // after 2 s for the page's.
    for (size_t i = 0; i < keys.size(); ++i)
      host.line.SendAt(host.clock.now_ms() + 1000 * static_cast<int64_t>(i + 1), keys.substr(i, 1));
    ReadOneLiner(WallVisit{io, log, author, last_key, shown});
    const std::string& sent = host.line.sent;
    size_t prompt = sent.find(kReaderPrompt);
    EXPECT_NE(prompt, std::string::npos);
    // Without the prompt there is nothing to cut from, and the check above has already failed the
    // test; "" from a passing Read therefore means that no page was sent.
    return prompt == std::string::npos ? "" : sent.substr(prompt + kReaderPrompt.size());
  }
  std::string Row(int row) { return io.screen.RowText(row); }

  FakeWallLog log{io};
  std::string author = "Jane Doe";
  uint8_t last_key = 0;
};

TEST_F(HistoryPageTest, APlainCallerGetsTheOneBeforeTheCurrentOne) {
  // Asked for 1, the page reads 2 records, 5 and 4, and drops 5 because it is on the wall.
  Wall(5);
  std::string page = Read(kPlain, 1, "xy");
  // Record 4, saved here, in colour 4, left-aligned.
  EXPECT_EQ(page, "\f" + kRule80 + PadRight(CenterText(kCreditLine, 80), 80) + kRule80 + kHeading +
                      "\r\n" + kRule79 + "\r\n Jane 4 Said...\r\n One-liner number 4\r\n" +
                      kRule79 + "\r\n" + kLastPrompt);
  EXPECT_EQ(last_key, 'y');
  EXPECT_EQ(log.lines, std::vector<std::string>{"21:15 - Jane Doe Read the Current Oneliner.."})
      << "the page adds nothing to the log";
}

TEST_F(HistoryPageTest, TenAreTwoScreensNewestFirstInTheirColoursWithTheirBoards) {
  // Eleven records are read and record 11 is dropped; the other ten need (10 + 7) / 8 = 2 screens,
  // of eight and of two.
  Wall(11);
  Read(kAnsi, 10, "x y");
  // The second screen: records 2 and 1.
  EXPECT_EQ(Row(1), kRule80);
  // The count has 11 characters, so the heading is padded to 79 - 11 = 68 and column 80 stays
  // blank.
  EXPECT_EQ(Row(4), PadRight(kHeading, 68) + "Page 2 of 2 ");
  EXPECT_EQ(io.screen.At(70, 4).attr, 8);
  EXPECT_EQ(Row(5), kRule79 + " ");
  EXPECT_EQ(Row(6), PadRight(" Jane 2 Said...", 80));
  EXPECT_EQ(io.screen.At(2, 6).attr, 13);
  EXPECT_EQ(Row(7), PadRight(" One-liner number 2", 80));
  EXPECT_EQ(io.screen.At(2, 7).attr, 2);
  // Record 1, centred.
  EXPECT_EQ(Row(9), PadRight(std::string(31, ' ') + "One-liner number 1", 80));
  // The 18 characters have 40 - 9 = 31 spaces before them, so the text starts in column 32.
  EXPECT_EQ(io.screen.At(32, 9).attr, 1);
  EXPECT_EQ(Row(10), kRule79 + " ");
  EXPECT_EQ(Row(11), PadRight(kLastPrompt, 80));
  EXPECT_EQ(last_key, 'y');

  // The first screen, as it was when the caller pressed its key: records
  // 10 to 3, the ones from another board with it.
  const std::string& sent = host.line.sent;
  size_t from = sent.find(kReaderPrompt);
  std::string first = sent.substr(from, sent.find(kMorePrompt) - from);
  EXPECT_NE(first.find("Page 1 of 2"), std::string::npos);
  for (int n : {10, 9, 8, 7, 6, 5, 4, 3}) {
    std::string text = "One-liner number " + std::to_string(n);
    EXPECT_NE(first.find(text), std::string::npos) << n;
  }
  EXPECT_LT(first.find("number 10"), first.find("number 3")) << "the newest first";
  // Record 9 is a multiple of 3 and so names its board; the sequences stand for colours 8, 11 and
  // then 13 again.
  EXPECT_NE(first.find("Sam 9\x1b[1;30;40m of \x1b[1;36;40mFar Away BBS\x1b[1;35;40m Said"),
            std::string::npos);
  EXPECT_EQ(first.find("number 11"), std::string::npos) << "the one on the wall is not repeated";
  EXPECT_EQ(first.find("The Demo Board"), std::string::npos) << "this board goes without saying";
}

TEST_F(HistoryPageTest, FortyAreFiveScreensOfEightThatNeverScroll) {
  // Record 45 is dropped, which leaves 44 down to 5 for five screens. A record takes two rows, so
  // on the last screen row 7 is record 12's text and row 20 is record 5's author.
  Wall(45);
  std::string page = Read(kAvatar, 40, "x1234z");
  for (int screen = 1; screen <= 5; ++screen)
    EXPECT_NE(page.find("Page " + std::to_string(screen) + " of 5"), std::string::npos);
  // The last screen: records 12 to 5, on rows 6 to 21, the prompt on 23,
  // the last row of the sysop's window above the status line.
  EXPECT_EQ(Row(1), kRule80);
  EXPECT_EQ(Row(7).substr(0, 20), " One-liner number 12");
  EXPECT_EQ(Row(20).substr(0, 20), " Jane 5 Said...     ");
  EXPECT_EQ(Row(22), kRule79 + " ");
  EXPECT_EQ(Row(23), PadRight(kLastPrompt, 80));
  EXPECT_EQ(last_key, 'z');
  // The CR keeps "number 40" to "number 44" from matching.
  EXPECT_EQ(page.find("number 4\r"), std::string::npos) << "forty, no more";
}

// What the caller's terminal shows of the bytes after the last clear:
// plain text through a terminal emulator, ANSI and AVATAR through the
// door's own reading of them.
std::vector<std::string> CallerRows(uint8_t emulation, std::string_view sent) {
  std::vector<std::string> rows;
  if (emulation == kPlain) {
    TestScreen terminal;
    terminal.CatchCp437(sent.substr(sent.rfind('\f') + 1));
    for (int row = 1; row <= 23; ++row) rows.push_back(terminal.Row(row));
    return rows;
  }
  // A second run serves as the decoder: the caller's bytes go through its ANSI or AVATAR reader
  // and are drawn on its screen.
  TestRun reading_run;
  Layer& reading = reading_run.io;
  DoorInit(reading, reading_run.config);
  reading_run.config.info.Emulation = emulation;
  OpenLink(reading, reading_run.config, 0);
  // The last clear: in AVATAR, an FF that is no colour's attribute byte.
  size_t clear = sent.rfind("\x1b[2J");
  if (emulation == kAvatar) {
    // Colour 12 is sent as the bytes 16 01 0C, and 0C is also the form feed. With 40 shown, record
    // 12 on the last screen has that colour, so an FF with 16 01 before it is passed over and the
    // search goes on further back.
    clear = sent.rfind('\f');
    while (clear >= 2 && sent.substr(clear - 2, 2) == "\x16\x01") clear = sent.rfind('\f', clear - 1);
  }
  if (emulation == kAnsi) {
    OutAnsiLine(reading, sent.substr(clear), 0);
  } else {
    OutAvatarLine(reading, sent.substr(clear), 0);
  }
  for (int row = 1; row <= 23; ++row) rows.push_back(reading.screen.RowText(row));
  return rows;
}

TEST(HistoryPageScreensTest, TheCallerSeesWhatTheSysopSeesInEveryEmulation) {
  for (uint8_t emulation : {kPlain, kAnsi, kAvatar}) {
    for (int shown : {1, 10, 40}) {
      SCOPED_TRACE("emulation " + std::to_string(emulation) + ", " + std::to_string(shown));
      TestRun run;
      std::vector<HistoryRecord> records;
      for (int n = 1; n <= 45; ++n) {
        HistoryRecord r = Record(n);
        // These lengths make AuthorRow cut, as it has 70 columns for author and board. Record 5's
        // author is cut to 70; record 6, by "Sam 6", keeps 70 - 5 - 4 = 61 characters of its
        // board, and its row is 79 wide.
        if (n % 5 == 0) r.author = std::string(78, 'A');
        if (n % 7 == 0) r.text = std::string(78, 'T');
        if (n % 6 == 0) r.board = std::string(78, 'B');
        r.id = HistoryRecordId(r);
        records.push_back(r);
      }
      run.host.dir.Write(kHistoryName, HistoryFileBytes(records));
      run.OpenForCaller(emulation);
      int screens = (shown + 7) / 8;
      // One key for the reader's prompt and one for each screen.
      for (int key = 0; key <= screens; ++key) run.host.line.SendAt(1000 * (key + 1), " ");
      FakeWallLog log{run.io};
      std::string author;
      uint8_t last_key = 0;
      ReadOneLiner(WallVisit{run.io, log, author, last_key, shown});
      std::vector<std::string> sysop;
      for (int row = 1; row <= 23; ++row) sysop.push_back(run.io.screen.RowText(row));
      EXPECT_EQ(CallerRows(emulation, run.host.line.sent), sysop);
      EXPECT_NE(run.host.line.sent.find(kLastPrompt), std::string::npos);
    }
  }
}

TEST_F(HistoryPageTest, AnEmptyWallShowsTheNewestAndAnUpperCaseQEndsTheListing) {
  Wall(3, false);
  std::string page = Read(kPlain, 5, "xx");
  EXPECT_NE(page.find("One-liner number 3"), std::string::npos) << "nothing is on the wall";

  TestRun other;
  other.host.dir.Write(kHistoryName, HistoryFileBytes({Record(1), Record(2)}));
  other.OpenForCaller(kPlain);
  other.host.line.Send("Q");  // at the reader's prompt: the visit ends
  FakeWallLog other_log{other.io};
  uint8_t key = 0;
  ReadOneLiner(WallVisit{other.io, other_log, author, key, 10});
  EXPECT_EQ(key, 'Q');
  EXPECT_EQ(other.host.line.sent.find(kHeading), std::string::npos);
}

TEST_F(HistoryPageTest, AtAMorePromptAnUpperCaseQEndsTheListing) {
  // The nineteen records before the one on the wall make (19 + 7) / 8 = 3 screens; Q at the first
  // ends the loop before the second is drawn.
  Wall(20);
  std::string page = Read(kPlain, 19, "xQ");
  EXPECT_EQ(last_key, 'Q');
  EXPECT_NE(page.find(kMorePrompt), std::string::npos);
  EXPECT_EQ(page.find("Page 2 of 3"), std::string::npos);
}

TEST_F(HistoryPageTest, NoHistoryOrNoEarlierOneLinerIsNoPage) {
  Wall(1);
  host.dir.Write(kHistoryName, HistoryFileBytes({Record(1)}));
  // The one record is the one on the wall, so nothing is left to show.
  EXPECT_EQ(Read(kAnsi, 10, "x"), "");
}

TEST_F(HistoryPageTest, AHostileHistoryShowsItsRecordsAndNothingElse) {
  std::string bytes = HistoryHeader() + HistoryLine(Record(1));
  bytes += "0123456789abcdef\t2026-12-22T21:15:00Z\t00000002\t-\t1\t0\tB\tEvil\t\x1b[2J\x07gone\r\n";
  bytes += std::string(100000, '\x1b') + "\r\n";
  bytes += std::string("\0\x01\x02\r\n\x1b[31m\n", 11);
  bytes += HistoryLine(Record(2)) + HistoryLine(Record(4)).substr(0, 50);
  host.dir.Write(kHistoryName, bytes);
  std::string page = Read(kPlain, 10, "xx");
  EXPECT_NE(page.find("One-liner number 2"), std::string::npos);
  EXPECT_NE(page.find("One-liner number 1"), std::string::npos);
  EXPECT_EQ(page.find("Evil"), std::string::npos);
  EXPECT_EQ(page.find("number 4"), std::string::npos) << "a torn line";
  // The cast is needed because the rule's byte 196 is negative where char is signed.
  for (char c : page)
    EXPECT_TRUE(c == '\r' || c == '\n' || c == '\f' || static_cast<unsigned char>(c) >= 32)
        << "control byte " << int(c);
}

}  // namespace
}  // namespace zorpy
