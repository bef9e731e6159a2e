/*
 * Runs ScanArea over real message files in a temporary directory and checks which posts it
 * returns, which it counts as this board's own, which it skips and where it leaves the mark.
 * Theirs and Ours build the stored bytes, and the fixture reads them through FaultyFiles, so that
 * a test can step in just before a file is opened. Later scans are given the mark of an earlier
 * one, as successive runs would be.
 */
#include "tool/ibol_scan.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "host/posix_files.h"
#include "testing/faulty_files.h"
#include "testing/test_temp_dir.h"
#include "tool/message_area.h"
#include "tool/stored_message.h"

namespace zorpy {
namespace {

const FtnAddress kOwn{21, 1, 100, 0};

// Another board's post as the tosser stores it: no MSGID where `msgid` is
// empty, Sent set.
std::string Theirs(const std::string& author, const std::string& text,
                   const std::string& msgid = "") {
  StoredMessage m;
  m.from = author;
  m.to = "IBBS1LINE";
  m.subject = "InterBBS Oneliner";
  m.date_time = "25 Dec 26  23:59:01";
  // Sent without Local, so ScanArea can only take the post for this board's own by its address,
  // which here is another's.
  m.attribute = kAttributeSent;
  // The kludge goes in front of the body. Without it the identity is a digest, and as date and
  // board are fixed here, two such posts differ only by author and text.
  if (!msgid.empty()) m.text = "\x01MSGID: " + msgid + "\r";
  m.text += "Author: " + author + "\rSource: Far Board\rOneliner: " + text +
            "\r--- \r * Origin: Far (21:3/110)\rSEEN-BY: 1/100 3/110\r";
  return StoredMessageBytes(m);
}

// Built by OutgoingPost itself, so it has Local set and a MSGID with kOwn: serial 7 is known as
// "21:1/100 00000007".
std::string Ours(const std::string& text, uint32_t serial) {
  return StoredMessageBytes(
      OutgoingPost({"Sam", text, 15}, {kOwn, "Home", "Home Board"}, serial, {2026, 12, 26}));
}

std::vector<std::string> Texts(const AreaScan& scan) {
  std::vector<std::string> texts;
  for (const IncomingPost& post : scan.posts) texts.push_back(post.text);
  return texts;
}

// Scan expects success, so a test of a failing listing calls ScanArea directly. The members depend
// on their order: disk needs the path of area, and files points to disk.
struct IbolScanTest : ::testing::Test {
  AreaScan Scan(const AreaMark& mark = {}) {
    AreaScan scan;
    EXPECT_EQ(ScanArea(files, area.path(), mark, kOwn, &scan), 0);
    return scan;
  }

  TempDir area;
  PosixFiles disk{area.path()};
  FaultyFiles files{&disk};
};

TEST_F(IbolScanTest, TheFirstRunReadsEveryPostAndSkipsWhatIsNone) {
  // Must appear in neither the posts nor the skipped lines; were it read as a message, it would be
  // reported for lacking an Author line.
  area.Write("1.msg", std::string(191, '\0'));  // the tosser's high-water mark
  area.Write("2.msg", Theirs("Jane", "|12first", "21:3/110 00000001"));
  area.Write("3.msg", Ours("mine, not yet scanned", 7));
  area.Write("4.msg", "\x89PNG\r\n\x1a\n");                                    // short
  area.Write("5.msg", std::string(190, 'H') + "\x01\x02\x03\xff\xfe binary");  // no post
  area.Write("6.msg", Theirs("Bob", "second"));
  {
    int fd = open((area.path() + "/7.msg").c_str(), O_WRONLY | O_CREAT, 0644);
    // Extending the file sets its length without writing the bytes, so the test stays quick while
    // the reader still faces a huge file.
    ASSERT_EQ(ftruncate(fd, 100 << 20), 0);  // 100 MB of NULs: a message of no text
    close(fd);
  }
  std::string ours_tossed_back = Ours("mine, come back", 8);
  // These two bytes are the stored attribute, low byte first. With Local gone, only the address in
  // the MSGID marks the post as own.
  ours_tossed_back[186] = kAttributeSent;  // no Local: known by its address
  ours_tossed_back[187] = 0;
  area.Write("8.msg", ours_tossed_back);
  area.Write("9.msg", std::string(190, '\0') + std::string(kMaxMessageText + 10, 'x'));

  AreaScan scan = Scan();
  EXPECT_EQ(Texts(scan), (std::vector<std::string>{"first", "second"}));
  EXPECT_EQ(scan.posts[0].colour, 12);
  EXPECT_EQ(scan.posts[0].identity, "21:3/110 00000001");
  // Serial 7 is own by its Local attribute, serial 8 by its address alone.
  EXPECT_EQ(scan.own, (std::unordered_set<std::string>{"21:1/100 00000007", "21:1/100 00000008"}));
  EXPECT_EQ(scan.skipped, (std::vector<std::string>{
                              "4.msg skipped: shorter than a message header",
                              "5.msg skipped: no Author: line",
                              "7.msg skipped: no Author: line",
                              "9.msg skipped: text longer than 64 KiB",
                          }));
  // The mark moves past skipped messages too, so that the next run does not report them again.
  EXPECT_EQ(scan.last.number, 9u);
  EXPECT_EQ(scan.highest, 9u);
}

TEST_F(IbolScanTest, ALaterRunReadsOnlyWhatCameAfterTheLastMessageRead) {
  area.Write("2.msg", Theirs("Jane", "old"));
  area.Write("3.msg", Theirs("Jane", "older", "21:3/110 00000003"));
  AreaScan first = Scan();
  ASSERT_EQ(first.last.number, 3u);
  EXPECT_EQ(first.last.identity, "21:3/110 00000003");

  // Number 3 still holds the marked identity, so reading starts after it, finds nothing and hands
  // the mark back unchanged.
  AreaScan nothing = Scan(first.last);
  EXPECT_TRUE(nothing.posts.empty());
  EXPECT_TRUE(nothing.skipped.empty());
  EXPECT_EQ(nothing.last.number, first.last.number);
  EXPECT_EQ(nothing.last.identity, first.last.identity);

  area.Write("4.msg", Theirs("Bob", "new"));
  area.Write("5.msg", "junk");
  AreaScan next = Scan(first.last);
  EXPECT_EQ(Texts(next), (std::vector<std::string>{"new"}));
  EXPECT_EQ(next.skipped.size(), 1u);
  // The mark rests on the junk message, although it gave no post.
  EXPECT_EQ(next.last.number, 5u);

  // The message read last is still found by its identity once the area has
  // been packed, its numbers closed up, and one more tossed in.
  std::filesystem::remove(area.path() + "/2.msg");
  // Renamed from the lowest number up, so that each target name is free by then.
  std::filesystem::rename(area.path() + "/3.msg", area.path() + "/2.msg");
  std::filesystem::rename(area.path() + "/4.msg", area.path() + "/3.msg");
  std::filesystem::remove(area.path() + "/5.msg");
  area.Write("4.msg", Theirs("Ann", "after the pack"));
  // The mark says 3, but 3.msg is now Bob's, so the scan reads from the start. At 2.msg the
  // identity matches, what was gathered so far is dropped, and only 3.msg and 4.msg count.
  AreaScan packed = Scan(first.last);
  EXPECT_EQ(Texts(packed), (std::vector<std::string>{"new", "after the pack"}));
  EXPECT_TRUE(packed.skipped.empty());
  EXPECT_EQ(packed.last.number, 4u);

  // Gone altogether: every message is new again, for the history to tell.
  AreaScan lost = Scan(AreaMark{3, "21:9/9 00000009"});
  // No message matches the identity, so nothing gathered is dropped and even "older" comes back.
  EXPECT_EQ(Texts(lost), (std::vector<std::string>{"older", "new", "after the pack"}));
}

TEST_F(IbolScanTest, AMessageThatGoesBetweenTheListingAndItsReadIsPassedOver) {
  area.Write("2.msg", Theirs("Jane", "stays"));
  area.Write("3.msg", Theirs("Bob", "goes"));
  // The hook runs after the listing has named 3.msg and before it is opened, so the read fails
  // with ENOENT.
  files.Before(FileCall::kOpen, "3.msg", [&] { std::filesystem::remove(area.path() + "/3.msg"); });
  AreaScan scan = Scan();
  EXPECT_EQ(Texts(scan), (std::vector<std::string>{"stays"}));
  EXPECT_TRUE(scan.skipped.empty());
  // A vanished message does not move the mark, which stays on the last one really read.
  EXPECT_EQ(scan.last.number, 2u);

  AreaScan none;
  EXPECT_EQ(ScanArea(files, area.path() + "/missing", {}, kOwn, &none), ENOENT);
}

}  // namespace
}  // namespace zorpy
