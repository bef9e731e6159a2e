// The real binary with the wall's history: ZORPY_HISTORY unset or 0 leaves
// every byte a caller gets and every file as they were; set, the reader's
// page shows the earlier one-liners of the history and nothing a hostile
// history file holds besides its records.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "host/posix_files.h"
#include "testing/test_caller.h"
#include "testing/test_door_process.h"
#include "testing/test_temp_dir.h"
#include "wall/history_file.h"
#include "wall/one_liner_files.h"

namespace zorpy {
namespace {

// Runs whole visits of the door, each test in temporary node directories of its own, and judges
// them by the bytes the caller received and the files left behind. One test makes the same visit
// under seven settings in parallel and compares six with the unset one. The others save, page,
// delete and page again, or plant a history file mixing good records with noise. The drop file
// must be there before the door starts, and the door must have ended before its files are read.
// The five lines counted here are a new log's header; the start line follows them.
constexpr size_t kLogHeaderLines = 5;

// Null adds no variable at all, while "" sets ZORPY_HISTORY to an empty value, so the two are
// separate cases.
DoorOptions WithHistory(const char* value) {
  DoorOptions options;
  if (value) options.environment.push_back("ZORPY_HISTORY=" + std::string(value));
  return options;
}

// What one visit leaves, gathered on its own thread and checked on the test's thread after the
// join. An empty `failure` means that each step succeeded and the door exited with 0.
struct Outcome {
  std::string failure;
  std::string received;
  std::vector<std::string> files;
  std::string dat, ans, asc;
  std::vector<std::string> log;
};

// Two one-liners written and read, as far as the door's own screens go.
void VisitWithoutPage(const char* history, Outcome* got) {
  TempDir node;
  node.Write("DORINFO1.DEF", DropFile());
  DoorProcess door(ZORPY_BINARY, node.path(), {}, WithHistory(history));
  Caller caller(door);
  // The chain stops at the first step that fails, so `failure` tells of that step and not of later
  // ones.
  if (!(caller.ArriveWithAnsi() && caller.Write({"3", "The first", false, true}) &&
        caller.Read() && caller.Write({"", "The second", true, false}) && caller.Read() &&
        caller.Quit()))
    got->failure = caller.failure();
  if (door.WaitForExit(kPromptTimeoutMs) != 0) got->failure += " ended: " + door.Ending();
  got->received = door.received();
  got->files = node.List();
  got->dat = node.Read("ZORPY1.DAT");
  got->ans = node.Read("ZORPY1.ANS");
  got->asc = node.Read("ZORPY1.ASC");
  std::vector<std::string> log = UntimedLines(node.Read("ZORPY1.LOG"));
  // A log no longer than the header leaves `log` empty instead of making a range that starts past
  // its end.
  if (log.size() > kLogHeaderLines) got->log.assign(log.begin() + kLogHeaderLines, log.end());
}

TEST(HistoryVisitTest, UnsetOr0OrNoNumberLeavesEveryByteOfAVisitAndEveryFileAsTheyWere) {
  const char* settings[] = {nullptr, "0", "", "00", "-5", "ten", "1e3"};
  constexpr size_t kCount = std::size(settings);
  // Sized before the threads start: each is given a pointer to its own element, which a growing
  // vector would move.
  std::vector<Outcome> got(kCount);
  {
    // The threads join when this vector goes out of scope, so no Outcome is read while a visit
    // still writes it.
    std::vector<std::jthread> visits;
    for (size_t i = 0; i < kCount; ++i) visits.emplace_back(VisitWithoutPage, settings[i], &got[i]);
  }
  // The unset visit is the yardstick for the rest, so the test stops here if it failed.
  ASSERT_EQ(got[0].failure, "");
  EXPECT_EQ(got[0].files, (std::vector<std::string>{"DORINFO1.DEF", "ZORPY1.ANS", "ZORPY1.ASC",
                                                    "ZORPY1.DAT", "ZORPY1.LCK", "ZORPY1.LOG"}))
      << "no history is kept";
  const OneLinerEntry second = EntryFor({"", "The second", true, false});
  EXPECT_EQ(got[0].dat, DatFileBytes(second));
  EXPECT_EQ(got[0].ans, AnsFileBytes(second));
  // Starts at 1 because entry 0 is the yardstick, and its null setting could not be appended to
  // the trace string.
  for (size_t i = 1; i < kCount; ++i) {
    SCOPED_TRACE(std::string("ZORPY_HISTORY=") + settings[i]);
    EXPECT_EQ(got[i].failure, "");
    EXPECT_EQ(got[i].received, got[0].received) << "every byte the caller got";
    EXPECT_EQ(got[i].files, got[0].files);
    EXPECT_EQ(got[i].dat, got[0].dat);
    EXPECT_EQ(got[i].ans, got[0].ans);
    EXPECT_EQ(got[i].asc, got[0].asc);
    EXPECT_EQ(got[i].log, got[0].log);
  }
}

TEST(HistoryVisitTest, WithTheHistoryOnSavesAreRecordedAndTheReaderPagesThem) {
  TempDir node;
  node.Write("DORINFO1.DEF", DropFile());
  {
    DoorProcess door(ZORPY_BINARY, node.path(), {}, WithHistory("10"));
    Caller caller(door);
    EXPECT_TRUE(caller.ArriveWithAnsi() && caller.Write({"10", "Alpha", false, false}) &&
                caller.Write({"11", "Bravo", true, false}) &&
                caller.Write({"12", "Charlie", false, true}) && caller.ReadWithHistory(1) &&
                caller.Quit())
        << caller.failure();
    EXPECT_EQ(door.WaitForExit(kPromptTimeoutMs), 0) << door.Ending();
    std::string page = door.received().substr(door.received().rfind("The Earlier ZoRpY"));
    size_t bravo = page.find("Bravo"), alpha = page.find("Alpha");
    // A missing Bravo gives npos, the largest size_t, and fails here. A missing Alpha would pass
    // as the larger value, hence the check that follows.
    EXPECT_LT(bravo, alpha) << "the newest first";
    EXPECT_NE(alpha, std::string::npos);
    EXPECT_LT(page.find(kAnonymousAuthor), bravo) << "each under its author";
    EXPECT_LT(page.find("Jane Doe"), alpha);
    EXPECT_EQ(page.find("Charlie"), std::string::npos) << "the one on the wall";
  }
  PosixFiles files(node.path());
  std::vector<HistoryRecord> records;
  ASSERT_EQ(ReadKeptHistory(files, &records), 0);
  // The history also keeps the one-liner now on the wall, so it holds three records where the page
  // showed two. They come oldest first, which makes index 2 Charlie.
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[2].text, "Charlie");
  EXPECT_EQ(records[2].board, "The Demo Board");

  // The sysop takes Charlie off the wall: Bravo is back, and the page has
  // Alpha alone before it.
  DoorProcess tool(ZORPY_WALL_BINARY, node.path(), {"delete", records[2].id});
  EXPECT_EQ(tool.WaitForExit(kPromptTimeoutMs), 0) << tool.received();
  EXPECT_EQ(node.Read("ZORPY1.ANS"), AnsFileBytes(EntryFor({"11", "Bravo", true, false})));
  DoorProcess door(ZORPY_BINARY, node.path(), {}, WithHistory("10"));
  Caller caller(door);
  EXPECT_TRUE(caller.ArriveWithAnsi() && caller.ReadWithHistory(1) && caller.Quit())
      << caller.failure();
  EXPECT_EQ(door.WaitForExit(kPromptTimeoutMs), 0) << door.Ending();
  std::string page = door.received().substr(door.received().rfind("The Earlier ZoRpY"));
  EXPECT_NE(page.find("Alpha"), std::string::npos);
  // Back on the wall, Bravo is no longer an earlier one-liner.
  EXPECT_EQ(page.find("Bravo"), std::string::npos);
  EXPECT_EQ(page.find("Charlie"), std::string::npos);
}

// Record n of a history made beforehand, saved here or (every third) on
// another board.
HistoryRecord Record(int n) {
  HistoryRecord r;
  // Times one second apart keep the records in the order of n.
  r.time = 1797974100 + n;
  // Of records 1 to 5 only 3 takes this branch, with a msgid and no serial set; the others get a
  // serial and no msgid.
  if (n % 3 == 0) {
    r.msgid = "21:1/100 " + std::to_string(20000000 + n);
    r.board = "Far Away BBS";
  } else {
    r.serial = static_cast<uint32_t>(n);
    r.board = "The Demo Board";
  }
  r.author = "Author " + std::to_string(n);
  r.text = "Earlier one-liner " + std::to_string(n);
  r.colour = static_cast<uint8_t>(n % 16);
  // Taken last, since the id is worked out from the record as filled in above.
  r.id = HistoryRecordId(r);
  return r;
}

TEST(HistoryVisitTest, AHostileHistoryFileShowsOnlyItsRecordsAndNoRawByte) {
  TempDir node;
  node.Write("DORINFO1.DEF", DropFile());
  std::string bytes = HistoryHeader() + HistoryLine(Record(1)) + HistoryLine(Record(2));
  bytes += std::string(3 << 20, '\x1b');  // 3 MB of escapes, no line end
  bytes += "\r\n\x1b[2J\x1b]0;owned\a\r\n\x07\x07\x07\r\n";
  // Laid out by hand with tabs between its fields and a raw escape in the last one. Neither its
  // name nor that escape may reach the page.
  bytes += "0123456789abcdef\t2026-12-22T21:15:00Z\t00000009\t-\t1\t0\tB\tEvil\t\x1b[5mX\r\n";
  // The length is given because the first byte is NUL: without it the string would end there and
  // be empty.
  bytes += std::string("\0\xff\xfe\x01\r\n", 6);
  bytes += HistoryLine(Record(3)) + HistoryLine(Record(4));
  bytes += HistoryLine(Record(5)).substr(0, 40);  // torn
  node.Write(kHistoryName, bytes);
  DoorProcess door(ZORPY_BINARY, node.path(), {}, WithHistory("10"));
  Caller caller(door);
  // The last prompt is awaited but not answered yet, so what has been received ends with the
  // history page while it is examined.
  ASSERT_TRUE(caller.ArriveWithAnsi() && caller.Answer(kMenuPrompt, "r") &&
              caller.Answer(kReaderPrompt, " ") && caller.Expect(kHistoryLastPrompt))
      << caller.failure();
  size_t page = door.received().rfind("The Earlier ZoRpY/*/oNE lInErs Read...");
  ASSERT_NE(page, std::string::npos);
  // Starting at the page's heading keeps the greeting and menu screens out of the byte check
  // below.
  std::string shown = door.received().substr(page);
  // The records from the end, as the file's noise stops the reading a
  // history's length from its end: 4 and 3, from another board.
  EXPECT_NE(shown.find("Earlier one-liner 4"), std::string::npos);
  EXPECT_NE(shown.find("Author 3\x1b[1;30;40m of \x1b[1;36;40mFar Away BBS"), std::string::npos);
  EXPECT_EQ(shown.find("Evil"), std::string::npos);
  EXPECT_EQ(shown.find("owned"), std::string::npos);
  EXPECT_EQ(shown.find("Earlier one-liner 5"), std::string::npos) << "the torn line";
  for (size_t at = 0; at < shown.size(); ++at) {
    // Unsigned, so that bytes from 128 up count as printable; as a signed char they would be
    // negative and fail the test for 32 or more.
    unsigned char c = static_cast<unsigned char>(shown[at]);
    if (c == 0x1b) {
      // Only the door's own colour codes and cursor places.
      size_t end = shown.find_first_of("mH", at);
      ASSERT_NE(end, std::string::npos);
      EXPECT_EQ(shown.substr(at + 1, 1), "[");
      // Between "[" and the closing letter only digits and semicolons may stand: "\x1b[1;36;40m"
      // gives "1;36;40". A "\x1b[2J" let through from the file would run on to a later m or H and
      // fail on its J.
      EXPECT_EQ(shown.substr(at + 2, end - at - 2).find_first_not_of("0123456789;"),
                std::string::npos)
          << ::testing::PrintToString(shown.substr(at, 12));
      // The loop's own step then moves past the closing letter.
      at = end;
    } else {
      EXPECT_TRUE(c == '\r' || c == '\n' || c >= 32) << "byte " << int(c) << " at " << at;
    }
  }
  // Answers the prompt left waiting above, so that the caller can go on to quit.
  door.Send(" ");
  EXPECT_TRUE(caller.Quit()) << caller.failure();
  EXPECT_EQ(door.WaitForExit(kPromptTimeoutMs), 0) << door.Ending();
  EXPECT_EQ(node.Read(kHistoryName), bytes) << "reading changes nothing";
}

}  // namespace
}  // namespace zorpy
