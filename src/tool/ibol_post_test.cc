#include "tool/ibol_post.h"

#include <gtest/gtest.h>

#include "io/product.h"

namespace zorpy {
namespace {

const PostSigning kSigning{{21, 1, 100, 0}, "The Zorpy Board, loopback", "Zorpy Board"};
const LocalTime kNow{2026, 12, 26, 10, 0, 0};

// A message as the tosser hands another board's post over: addresses 0,
// Sent set, the text as that board's script wrote it.
StoredMessage Tossed(std::string text, std::string from = "Jane") {
  StoredMessage m;
  m.from = std::move(from);
  m.to = "IBBS1LINE";
  m.subject = "InterBBS Oneliner";
  m.date_time = "25 Dec 26  23:59:01";
  m.attribute = kAttributeSent;
  m.text = std::move(text);
  return m;
}

TEST(IbolPostTest, APostOfThisBoardIsSignedAndMarkedForTheTossersScan) {
  StoredMessage m = OutgoingPost({"Jane Doe", "Hello, wall!", 14}, kSigning, 0x2a, kNow);
  EXPECT_EQ(m.from, "Jane Doe");
  EXPECT_EQ(m.to, "IBBS1LINE");
  EXPECT_EQ(m.subject, "InterBBS Oneliner");
  EXPECT_EQ(m.date_time, "26 Dec 26  10:00:00");
  EXPECT_EQ(m.orig_zone, 21);
  EXPECT_EQ(m.orig_net, 1);
  EXPECT_EQ(m.orig_node, 100);
  EXPECT_EQ(m.dest_zone + m.dest_net + m.dest_node + m.dest_point, 0);
  EXPECT_EQ(m.attribute, kAttributeLocal);
  EXPECT_EQ(m.text, "\x01MSGID: 21:1/100 0000002a\r"
                    "\x01PID: ZoRpY/*/oNE " ZORPY_VERSION "\r"
                    "\x01" "CHRS: CP437 2\r"
                    "Author: Jane Doe\r"
                    "Source: Zorpy Board\r"
                    "Oneliner: |14Hello, wall!\r"
                    "--- ZoRpY/*/oNE v" ZORPY_VERSION "\r"
                    " * Origin: The Zorpy Board, loopback (21:1/100)\r");
}

TEST(IbolPostTest, ALineLongerThanAWritersIsPartedAtOneBlankAndReadBackWhole) {
  const std::string words = std::string(50, 'a') + " " + std::string(9, 'b') + " " +
                            std::string(17, 'c');  // 78, the blank at 60 parts it
  const std::string unbroken = std::string(70, 'x') + " " + std::string(7, 'y');
  const std::string doubled = std::string(55, 'd') + "  " + std::string(21, 'e');
  struct Case {
    std::string text;
    int lines;
  };
  const Case cases[] = {{"short", 1},
                        {std::string(60, 'z'), 1},
                        {words, 2},
                        {unbroken, 1},   // no blank within 60
                        {doubled, 1},    // two blanks would come back as one
                        {"|07 a pipe typed by a caller", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    StoredMessage m = OutgoingPost({"Jane", c.text, 9}, kSigning, 1, kNow);
    size_t count = 0;
    for (size_t at = 0; (at = m.text.find("\rOneliner: |09", at)) != std::string::npos; ++at)
      ++count;
    EXPECT_EQ(count, static_cast<size_t>(c.lines)) << m.text;
    m.attribute = kAttributeSent;  // as another board receives it
    IncomingPost post;
    ASSERT_EQ(ReadIncomingPost(m, &post), PostFault::kNone);
    if (c.text.starts_with("|07")) {
      // What a caller typed is a code to every reader, this one too.
      EXPECT_EQ(post.text, "a pipe typed by a caller");
      EXPECT_EQ(post.colour, 7);
    } else {
      EXPECT_EQ(post.text, c.text);
      EXPECT_EQ(post.colour, 9);
    }
    EXPECT_EQ(post.author, "Jane");
    EXPECT_EQ(post.board, "Zorpy Board");
    EXPECT_EQ(post.identity, "21:1/100 00000001");
    EXPECT_EQ(post.from, kSigning.address);
  }
}

TEST(IbolPostTest, PostsAsOtherBoardsScriptsWriteThemAreReadLeniently) {
  // CR line ends, no MSGID, no kludges, pipe codes, ten lines.
  std::string ten = "Author: |11Sysop Sam\rSource: |09The |15Other |09Board\r";
  for (int i = 1; i <= 10; ++i) ten += "Oneliner: |1" + std::to_string(i % 6) + "line " + std::to_string(i) + "\r";
  ten += "--- mystic\r * Origin: The Other Board (21:3/110)\rSEEN-BY: 3/110 1/100\r\x01PATH: 3/110\r";
  IncomingPost post;
  ASSERT_EQ(ReadIncomingPost(Tossed(ten), &post), PostFault::kNone);
  EXPECT_EQ(post.author, "Sysop Sam");
  EXPECT_EQ(post.board, "The Other Board");
  EXPECT_EQ(post.text, "line 1 line 2 line 3 line 4 line 5 line 6 line 7 line 8 line 9 line 10");
  EXPECT_EQ(post.colour, 11);
  EXPECT_EQ(post.from, (FtnAddress{21, 3, 110, 0}));
  EXPECT_TRUE(post.identity.starts_with("21:3/110 ")) << post.identity;
  EXPECT_EQ(post.identity.size(), std::string("21:3/110 ").size() + 16);

  // The same post by another way, with other SEEN-BYs and PATH, and an AREA
  // line left in: one identity; a different text or sender: another.
  std::string other_way = "AREA:FSX_DAT\r" + ten.substr(0, ten.find("SEEN-BY")) +
                          "SEEN-BY: 1/100 1/101 3/110\r\x01PATH: 3/110 1/101\r";
  EXPECT_EQ(MessageIdentity(Tossed(other_way)), post.identity);
  EXPECT_NE(MessageIdentity(Tossed(ten, "Sam")), post.identity);
  std::string edited = ten;
  edited.replace(edited.find("line 10"), 7, "line 11");
  EXPECT_NE(MessageIdentity(Tossed(edited)), post.identity);

  // LF and CR LF line ends, names in other cases, no blank after the colon,
  // no tear or origin line; lines longer than the wall's are cut.
  std::string loose = "author:Jane\nSOURCE:  Far Board\r\noneliner:" + std::string(100, 'w') +
                      "\r\n";
  ASSERT_EQ(ReadIncomingPost(Tossed(loose), &post), PostFault::kNone);
  EXPECT_EQ(post.author, "Jane");
  EXPECT_EQ(post.board, "Far Board");
  EXPECT_EQ(post.text, std::string(78, 'w'));
  EXPECT_EQ(post.from, std::nullopt);
  EXPECT_TRUE(post.identity.starts_with("0:0/0 ")) << post.identity;

  // UTF-8 by its kludge; names that carry escape codes.
  std::string utf8 = "\x01" "CHRS: UTF-8 4\rAuthor: Jos\xc3\xa9\x1b[2J\rSource: \x1b]0;x\x07"
                     "B\xc3\xb8rd\rOneliner: \x1b[5m\xe2\x94\x80 hi \xe2\x94\x80\r";
  ASSERT_EQ(ReadIncomingPost(Tossed(utf8), &post), PostFault::kNone);
  EXPECT_EQ(post.author, "Jos\x82");
  EXPECT_EQ(post.board, "Brd");  // the code page has no ø
  EXPECT_EQ(post.text, "\xc4 hi \xc4");

  // A MSGID of nothing printable is none.
  ASSERT_EQ(ReadIncomingPost(Tossed("\x01MSGID: \x1b\x07\rAuthor: A\rSource: B\rOneliner: c\r"),
                             &post),
            PostFault::kNone);
  EXPECT_TRUE(post.identity.starts_with("0:0/0 ")) << post.identity;
}

TEST(IbolPostTest, APostWithoutAuthorSourceOrAnyTextIsSkipped) {
  struct Case {
    const char* name;
    std::string text;
    PostFault fault;
  };
  const Case cases[] = {
      {"no Author", "Source: B\rOneliner: hi\r", PostFault::kNoAuthor},
      {"empty Author", "Author: \rSource: B\rOneliner: hi\r", PostFault::kNoAuthor},
      {"Author of escapes only", "Author: \x1b[2J\x07\rSource: B\rOneliner: hi\r",
       PostFault::kNoAuthor},
      {"no Source", "Author: A\rOneliner: hi\r", PostFault::kNoSource},
      {"Source of pipes only", "Author: A\rSource: |15|07\rOneliner: hi\r", PostFault::kNoSource},
      {"no Oneliner", "Author: A\rSource: B\r", PostFault::kNoOneliner},
      {"empty Oneliners", "Author: A\rSource: B\rOneliner: |07\rOneliner:   \r",
       PostFault::kNoOneliner},
      {"kludge lines only", "\x01MSGID: 21:1/5 00000001\r\x01PID: x\r", PostFault::kNoAuthor},
      {"binary", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), PostFault::kNoAuthor},
      {"a field as a kludge", "\x01" "Author: A\rSource: B\rOneliner: hi\r", PostFault::kNoAuthor},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IncomingPost post;
    post.author = "untouched";
    EXPECT_EQ(ReadIncomingPost(Tossed(c.text), &post), c.fault);
    EXPECT_EQ(post.author, "untouched");
    EXPECT_FALSE(PostFaultText(c.fault).empty());
  }
}

}  // namespace
}  // namespace zorpy
