/*
 * Runs the ibol command against a temporary wall directory and a temporary message area, then
 * checks the posts written, the records taken in, the logs and the saved state. Own builds this
 * board's records and Theirs the messages of another board, while PostOf rebuilds the exact bytes
 * expected of a post. The later tests make file calls fail partway and run the command again, to
 * check that nothing is lost or doubled.
 */
#include "tool/ibol_command.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <sstream>

#include "host/posix_files.h"
#include "testing/fake_host.h"
#include "tool/ibol_post.h"
#include "tool/ibol_state.h"
#include "tool/stored_message.h"
#include "tool/wall_commands.h"
#include "wall/history_file.h"

namespace zorpy {
namespace {

namespace fs = std::filesystem;

const FtnAddress kHome{21, 1, 100, 0};

// The serial decides whether a record is still to be posted, so tests choose it with care. The id
// comes last, being computed from the record.
HistoryRecord Own(uint32_t serial, std::string text, uint8_t colour = 0) {
  HistoryRecord r;
  r.time = 1797900000 + serial;  // before the clock's time, when the posts come in
  r.serial = serial;
  r.board = "The Demo Board";
  r.author = "Jane Doe";
  r.text = std::move(text);
  r.colour = colour;
  r.id = HistoryRecordId(r);
  return r;
}

// Another board's post as the tosser stores it.
std::string Theirs(const std::string& author, const std::string& text, const std::string& msgid) {
  // An empty msgid leaves the MSGID line out altogether, which is a different case from a line
  // with an unusable value. Lines of the body end in a bare carriage return.
  StoredMessage m;
  m.from = author;
  m.to = "IBBS1LINE";
  m.subject = "InterBBS Oneliner";
  m.date_time = "22 Dec 26  20:00:00";
  m.attribute = kAttributeSent;
  if (!msgid.empty()) m.text = "\x01MSGID: " + msgid + "\r";
  m.text += "Author: " + author + "\rSource: Far Board\rOneliner: " + text +
            "\r--- \r * Origin: Far (21:3/110)\r";
  return StoredMessageBytes(m);
}

struct IbolCommandTest : ::testing::Test {
  // The command is filled in directly, so these tests do not pass through the argument parser.
  IbolCommandTest() {
    command.kind = WallToolCommand::kIbol;
    command.area = area.path();
    command.address = kHome;
    command.origin = "Home on loopback";
    command.board = "Home Board";
  }

  int Run() {
    std::ostringstream printed;
    int code = RunWallCommand(host.env(), command, false, printed);
    out = printed.str();
    return code;
  }
  // Replaces the whole history file. A test that adds a record must therefore pass the earlier
  // ones again, including those a run imported.
  void History(const std::vector<HistoryRecord>& records) {
    host.dir.Write("ZORPY1.HIS", HistoryFileBytes(records));
  }
  std::vector<HistoryRecord> History() {
    std::vector<HistoryRecord> records;
    EXPECT_EQ(ReadKeptHistory(host.files, &records), 0);
    return records;
  }
  // Every file of the wall and the area with its bytes.
  std::string Everything() {
    // Names go in along with contents, so a file added, removed or altered in either directory
    // changes the string.
    std::string all;
    for (const TempDir* dir : {&host.dir, &area})
      for (const std::string& name : dir->List()) all += name + ":" + dir->Read(name) + "|";
    return all;
  }
  // The post this board writes for `record` now.
  std::string PostOf(const HistoryRecord& record) {
    // The comparison holds only while the fake clock gives the same time here as it gave during
    // the run, since the post carries it.
    OutgoingLine line{record.author, record.text, EntryOfRecord(record).TextColour};
    return StoredMessageBytes(OutgoingPost(line, {kHome, command.origin, command.board},
                                           record.serial, host.clock.Now()));
  }

  FakeHost host;
  TempDir area;
  WallToolCommand command;
  std::string out;
};

TEST_F(IbolCommandTest, ARunPostsTheBoardsNewLinesAndTakesInTheOthersOnceEach) {
  const HistoryRecord first = Own(0x10, "First at home", 14), second = Own(0x11, "Second");
  History({first, second});
  area.Write("1.msg", std::string(191, '\0'));
  area.Write("2.msg", Theirs("Ann", "|12From far away", "21:3/110 00000001"));
  area.Write("3.msg", Theirs("Bob", "No MSGID at all", ""));
  // This board's own address is in the MSGID, so the message is not imported, although the history
  // has no record with serial 5.
  area.Write("4.msg", StoredMessageBytes(OutgoingPost({"Jane Doe", "ours, back again", 15},
                                                       {kHome, "x", "Home Board"}, 0x05,
                                                       {2026, 12, 1})));
  area.Write("5.msg", Theirs("Ann", "|12From far away", "21:3/110 00000001"));  // tossed twice
  area.Write("6.msg", "\x7f" "ELF binary");
  ASSERT_EQ(Run(), 0) << testing::PrintToString(host.console.reports);
  // Messages 2 and 3 are added, 5 repeats the MSGID of 2 and counts as held, and 6 is skipped.
  // Messages 1 and 4 appear in none of the counts.
  EXPECT_EQ(out, "ibol: posted 2, added 2, held 1, skipped 1\n");

  // Out: a post for each record, after the highest number.
  EXPECT_EQ(area.Read("7.msg"), PostOf(first));
  EXPECT_EQ(area.Read("8.msg"), PostOf(second));
  EXPECT_EQ(area.List().size(), 8u);

  // In: the two other posts, with their board and MSGID, at the clock's time.
  std::vector<HistoryRecord> records = History();
  ASSERT_EQ(records.size(), 4u);
  EXPECT_EQ(records[2].author, "Ann");
  EXPECT_EQ(records[2].board, "Far Board");
  // The leading colour code is taken off the text and kept as the record's colour, 12.
  EXPECT_EQ(records[2].text, "From far away");
  EXPECT_EQ(records[2].colour, 12);
  EXPECT_EQ(records[2].msgid, "21:3/110 00000001");
  EXPECT_EQ(records[2].time, host.clock.UtcSeconds());
  EXPECT_TRUE(records[2].imported());
  EXPECT_EQ(records[3].author, "Bob");
  EXPECT_EQ(records[3].colour, 0);
  // A post without a MSGID still needs an identity to be recognised by later; the one made for it
  // begins with the address from its origin line.
  EXPECT_TRUE(records[3].msgid.starts_with("21:3/110 ")) << records[3].msgid;

  EXPECT_EQ(host.system_log.failures,
            (std::vector<std::string>{"ibol: " + area.path() + "/6.msg skipped: "
                                      "shorter than a message header"}));
  EXPECT_NE(host.dir.Read("ZORPY1.LOG").find(
                " - InterBBS One-Liners with zorpy-wall: posted 2, added 2, held 1, skipped 1.."),
            std::string::npos);
  IbolState state = ParseIbolState(host.dir.Read("ZORPY1.IBL"));
  EXPECT_EQ(state.area, area.path());
  // The highest number was 6 and the two posts took 7 and 8. As nothing came in between, the mark
  // moves to the last of them, not just to the last message scanned.
  EXPECT_EQ(state.read_number, 8u);  // its own posts need not be read again
  EXPECT_EQ(state.read_identity, "21:1/100 00000011");
  EXPECT_EQ(state.sent, 0x11u);

  // Nothing new: nothing changes, not even the log.
  const std::string before = Everything();
  // With all four counts at zero no log entry is made, and the state file is rewritten only if its
  // bytes would differ.
  ASSERT_EQ(Run(), 0);
  EXPECT_EQ(out, "ibol: posted 0, added 0, held 0, skipped 0\n");
  EXPECT_EQ(Everything(), before);

  // One more of each: just those.
  History({first, second, records[2], records[3], Own(0x12, "Third")});
  area.Write("9.msg", Theirs("Cy", "Later", "21:3/110 00000002"));
  // Serial 0x12 is above the stored 0x11, and message 9 lies beyond the mark at 8. The new post
  // then gets number 10.
  ASSERT_EQ(Run(), 0);
  EXPECT_EQ(out, "ibol: posted 1, added 1, held 0, skipped 0\n");
  EXPECT_EQ(area.Read("10.msg"), PostOf(Own(0x12, "Third")));
}

TEST_F(IbolCommandTest, APostTheHistoryCannotKeepIsSkippedWithALineToTheSystemLog) {
  area.Write("2.msg", Theirs("Ann", "hello", "-"));  // "-" stands for no MSGID there
  area.Write("3.msg", Theirs("Bob", "hi", "21:3/110 00000003"));
  ASSERT_EQ(Run(), 0);
  // The refused post does not stop the run: the one after it is still added.
  EXPECT_EQ(out, "ibol: posted 0, added 1, held 0, skipped 1\n");
  ASSERT_EQ(host.system_log.failures.size(), 1u);
  // Just the beginning is compared, so the wording of the history's own reason is free to change.
  EXPECT_EQ(host.system_log.failures[0].rfind("ibol: " + area.path() + ": the post - skipped: ", 0),
            0u)
      << host.system_log.failures[0];
  ASSERT_EQ(History().size(), 1u);
  EXPECT_EQ(History()[0].author, "Bob");
}

TEST_F(IbolCommandTest, TheFirstRunPostsOnlyTheNewestTenAndThenEveryNewOne) {
  std::vector<HistoryRecord> records;
  // Twelve records with a limit of ten leave serials 3 to 12. In the empty area numbering begins
  // at 2, so serial 3, at index 2, is 2.msg and serial 12 is 11.msg.
  for (uint32_t serial = 1; serial <= 12; ++serial)
    records.push_back(Own(serial, "Line " + std::to_string(serial)));
  History(records);
  ASSERT_EQ(Run(), 0);
  EXPECT_EQ(out, "ibol: posted 10, added 0, held 0, skipped 0\n");
  EXPECT_EQ(area.Read("2.msg"), PostOf(records[2]));
  EXPECT_EQ(area.Read("11.msg"), PostOf(records[11]));

  for (uint32_t serial = 13; serial <= 14; ++serial)
    records.push_back(Own(serial, "Line " + std::to_string(serial)));
  History(records);
  // Serials 13 and 14 follow as 12.msg and 13.msg.
  ASSERT_EQ(Run(), 0);
  EXPECT_EQ(out, "ibol: posted 2, added 0, held 0, skipped 0\n");
  EXPECT_EQ(area.Read("13.msg"), PostOf(records[13]));

  // An empty history at the first run: everything saved later goes.
  TempDir other;
  command.area = other.path();
  host.dir.Write("ZORPY1.IBL", "");
  History({});
  // This run posts nothing but stores 0 as the last serial sent. The next one therefore takes
  // every record above 0 instead of applying the first run's limit.
  ASSERT_EQ(Run(), 0);
  EXPECT_EQ(out, "ibol: posted 0, added 0, held 0, skipped 0\n");
  History({Own(20, "a"), Own(21, "b"), Own(22, "c")});
  ASSERT_EQ(Run(), 0);
  EXPECT_EQ(out, "ibol: posted 3, added 0, held 0, skipped 0\n");
}

TEST_F(IbolCommandTest, AFailureTakesTheRunsPostsBackAndLeavesTheHistoryAsItWas) {
  const HistoryRecord first = Own(0x10, "First"), second = Own(0x11, "Second");
  struct Case {
    const char* name;
    FileCall call;
    const char* file;
    int error;
    // Which matching call is to fail. With 2, the first post is already in the area when the
    // second fails, so there is something to take back.
    int nth;
  };
  // The first two cases fail while posts are being written, the last two after both are in place,
  // when the wall's own files are changed.
  const Case cases[] = {
      {"the second post's write", FileCall::kWrite, "zorpy-post", ENOSPC, 2},
      {"the second post's sync", FileCall::kSync, "zorpy-post", EIO, 2},
      {"the history's write", FileCall::kWrite, "ZORPY1.HIS", ENOSPC, 1},
      {"the history's rename", FileCall::kRename, "ZORPY1.HIS", EIO, 1},
  };
  History({first, second});
  area.Write("2.msg", Theirs("Ann", "hello", "21:3/110 00000001"));
  // What the run is to change: the history, the area and its own file.
  auto changed = [&] {
    // The activity log is not part of the comparison.
    return host.dir.Read("ZORPY1.HIS") + "|" + host.dir.Read("ZORPY1.IBL") + "|" +
           testing::PrintToString(area.List()) + area.Read("2.msg");
  };
  const std::string before = changed();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host.console.reports.clear();
    // The cases share one wall and area, so each relies on the one before having restored
    // everything. A failure must also be used up by its run, or the final run could not succeed.
    host.files.Fail(c.call, c.file, c.error, c.nth);
    EXPECT_NE(Run(), 0);
    EXPECT_EQ(changed(), before);
    // One failure gives one report; taking the posts back must not add more.
    EXPECT_EQ(host.console.reports.size(), 1u) << testing::PrintToString(host.console.reports);
  }
  // And then it all goes through.
  ASSERT_EQ(Run(), 0);
  EXPECT_EQ(out, "ibol: posted 2, added 1, held 0, skipped 0\n");
}

TEST_F(IbolCommandTest, ARunCutShortAfterTheWallsChangeAddsAndPostsNothingTwiceWhenRunAgain) {
  History({Own(0x10, "First"), Own(0x11, "Second")});
  area.Write("2.msg", Theirs("Ann", "hello", "21:3/110 00000001"));
  // The state file is written after the wall's change is complete. Its failure therefore leaves
  // the posts and the imported record in place, unlike the failures in the test above.
  host.files.Fail(FileCall::kCreateTemp, "ZORPY1.IBL", ENOSPC);
  EXPECT_NE(Run(), 0);  // the state file could not be written
  // Three files are the other board's message and the two posts.
  EXPECT_EQ(area.List().size(), 3u);
  EXPECT_EQ(History().size(), 3u);
  ASSERT_EQ(Run(), 0);
  // Without a saved state the run starts from the beginning again. It finds its two posts in the
  // area by their MSGIDs and the other board's post already in the history.
  EXPECT_EQ(out, "ibol: posted 0, added 0, held 1, skipped 0\n");
  EXPECT_EQ(area.List().size(), 3u);
  EXPECT_EQ(History().size(), 3u);
  // The state was saved this time, so the message is not even read again and held drops to 0.
  ASSERT_EQ(Run(), 0);
  EXPECT_EQ(out, "ibol: posted 0, added 0, held 0, skipped 0\n");
}

TEST_F(IbolCommandTest, TenThousandPostsInOneRunAreAllReadAndTheHistoryStaysBounded) {
  // Numbers 2 to 10001 make ten thousand messages, each with its own MSGID.
  for (int n = 2; n < 10002; ++n)
    area.Write(std::to_string(n) + ".msg",
               Theirs("Author " + std::to_string(n), "Line " + std::to_string(n),
                      "21:3/110 " + std::to_string(10000000 + n)));
  ASSERT_EQ(Run(), 0);
  EXPECT_EQ(out, "ibol: posted 0, added 10000, held 0, skipped 0\n");
  std::vector<HistoryRecord> records = History();
  // The added count covers what was brought in, not what stays: the history drops records to keep
  // its size bounded. A range is checked because the exact number kept depends on their lengths.
  EXPECT_GE(records.size(), 1000u);
  EXPECT_LT(records.size(), 10000u);
  // The newest must be among those that survive.
  EXPECT_EQ(records.back().text, "Line 10001");
  EXPECT_LE(fs::file_size(host.dir.path() + "/ZORPY1.HIS"), 2u * 512 * 1024);
  // Posts whose records were dropped must not return as new. The history no longer holds them, so
  // it is the stored reading mark that keeps them out.
  ASSERT_EQ(Run(), 0);
  EXPECT_EQ(out, "ibol: posted 0, added 0, held 0, skipped 0\n");
}

}  // namespace
}  // namespace zorpy
