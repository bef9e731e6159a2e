// Posts carried between two systems by Debian's own tosser and mailer, as
// boards exchange them: what this board writes is exported, travels and is
// read back right on the other side, as are posts written the way other
// boards' scripts write them.
#include <gtest/gtest.h>

#include <filesystem>

#include "host/posix_files.h"
#include "testing/test_ftn_systems.h"
#include "testing/test_temp_dir.h"
#include "tool/ibol_post.h"
#include "tool/ibol_scan.h"
#include "tool/message_area.h"
#include "tool/stored_message.h"

namespace zorpy {
namespace {

const FtnAddress kA{21, 1, 100, 0};
const FtnAddress kB{21, 1, 101, 0};

// A post as another board's script puts it into its area: CR line ends, no
// MSGID or other kludge, pipe codes, ten lines; Local, for its tosser.
std::string ScriptPost() {
  StoredMessage m;
  m.from = "Sysop Sam";
  m.to = "IBBS1LINE";
  m.subject = "InterBBS Oneliner";
  m.date_time = "26 Dec 26  09:00:00";
  m.attribute = kAttributeLocal;
  m.text = "Author: |14Sysop Sam\rSource: |09Board |15A\r";
  for (int i = 1; i <= 10; ++i) m.text += "Oneliner: |0" + std::to_string(i % 8 + 1) + "w" + std::to_string(i) + "\r";
  m.text += "--- \r * Origin: Board A (21:1/100)\r";
  return StoredMessageBytes(m);
}

uint32_t Add(const std::string& area, const std::string& bytes) {
  PosixFiles files(area);
  AreaListing listing;
  EXPECT_EQ(ListArea(area, &listing), 0);
  uint32_t highest = listing.highest;
  EXPECT_EQ(AddAreaMessage(files, area, bytes, &highest), 0);
  return highest;
}

AreaScan ScanOn(const FtnSystem& system, const FtnAddress& own, const AreaMark& mark = {}) {
  PosixFiles files(system.area);
  AreaScan scan;
  EXPECT_EQ(ScanArea(files, system.area, mark, own, &scan), 0);
  return scan;
}

size_t Count(const std::string& directory) {
  size_t n = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(directory)) ++n;
  return n;
}

TEST(IbolEchomailTest, PostsTravelBothWaysThroughTheTosserAndTheMailerAndNeverTwice) {
  if (!FtnSystems::Installed()) GTEST_SKIP() << "crashmail and binkd are not installed";
  FtnSystems systems;
  FtnSystem& a = systems.a();
  FtnSystem& b = systems.b();
  const PostSigning signing_a{kA, "Board A on loopback", "Board A"};
  const PostSigning signing_b{kB, "Board B on loopback", "Board B"};

  Add(a.area, StoredMessageBytes(OutgoingPost({"Jane Doe", "Hello from A", 14}, signing_a,
                                              0x10, {2026, 12, 26, 10, 0, 0})));
  Add(a.area, ScriptPost());
  std::string why;
  ASSERT_TRUE(systems.Carry(a, b, &why)) << why;

  AreaScan on_b = ScanOn(b, kB);
  ASSERT_EQ(on_b.posts.size(), 2u) << testing::PrintToString(on_b.skipped);
  EXPECT_TRUE(on_b.skipped.empty()) << testing::PrintToString(on_b.skipped);
  EXPECT_EQ(on_b.posts[0].author, "Jane Doe");
  EXPECT_EQ(on_b.posts[0].board, "Board A");
  EXPECT_EQ(on_b.posts[0].text, "Hello from A");
  EXPECT_EQ(on_b.posts[0].colour, 14);
  EXPECT_EQ(on_b.posts[0].identity, "21:1/100 00000010");
  EXPECT_EQ(on_b.posts[1].author, "Sysop Sam");
  EXPECT_EQ(on_b.posts[1].board, "Board A");
  EXPECT_EQ(on_b.posts[1].text, "w1 w2 w3 w4 w5 w6 w7 w8 w9 w10");
  EXPECT_EQ(on_b.posts[1].colour, 2);
  EXPECT_EQ(on_b.posts[1].from, kA);
  // What the tosser added on the way (SEEN-BY, PATH) does not change what
  // the post is known by on either side.
  StoredMessage as_written;
  ASSERT_EQ(ParseStoredMessage(ScriptPost(), kMaxMessageText, &as_written),
            StoredMessageFault::kNone);
  EXPECT_EQ(on_b.posts[1].identity, MessageIdentity(as_written));

  // A sees its own posts, now marked sent, as its own.
  AreaScan on_a = ScanOn(a, kA);
  EXPECT_TRUE(on_a.posts.empty());
  EXPECT_EQ(on_a.own.size(), 2u);

  // And back: B's post reaches A; nothing of A's comes back to it, and a
  // second round with nothing new carries nothing.
  Add(b.area, StoredMessageBytes(OutgoingPost({"An \"Anonymous\" ZoRpY Person", "Hi A", 9},
                                              signing_b, 0x20, {2026, 12, 26, 10, 1, 0})));
  ASSERT_TRUE(systems.Carry(b, a, &why)) << why;
  AreaScan back = ScanOn(a, kA, on_a.last);
  ASSERT_EQ(back.posts.size(), 1u);
  EXPECT_EQ(back.posts[0].author, "An \"Anonymous\" ZoRpY Person");
  EXPECT_EQ(back.posts[0].board, "Board B");
  EXPECT_EQ(back.posts[0].identity, "21:1/101 00000020");
  EXPECT_TRUE(back.own.empty());

  size_t on_b_before = Count(b.area);
  ASSERT_TRUE(systems.Carry(a, b, &why)) << why;
  ASSERT_TRUE(systems.Carry(b, a, &why)) << why;
  EXPECT_EQ(Count(b.area), on_b_before);
  EXPECT_TRUE(ScanOn(a, kA, back.last).posts.empty());
  EXPECT_EQ(Count(a.bad) + Count(b.bad), 0u);
}

}  // namespace
}  // namespace zorpy
