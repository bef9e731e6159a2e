/*
 * Checks the writing and reading of stored messages against bytes laid out by hand, so that a
 * mistake made the same way in StoredMessageBytes and ParseStoredMessage still shows. Writing is
 * compared offset by offset and then read back. Reading is fed headers from RawHeader, whose
 * fields can hold what StoredMessageBytes would not write, and then files at the edges of the size
 * limits. StoredDateTime is checked on its own.
 */
#include "tool/stored_message.h"

#include <gtest/gtest.h>

namespace zorpy {
namespace {

// A header built byte by byte, as another program writes one: each field
// given whole, so that a test decides what stands after a string's NUL.
struct RawHeader {
  // The explicit lengths keep the NUL in the string: a bare literal would end before it.
  std::string from = std::string("Jane\0", 5);
  std::string to = std::string("IBBS1LINE\0", 10);
  std::string subject = std::string("InterBBS Oneliner\0", 18);
  std::string date = std::string("26 Dec 26  10:00:00\0", 20);
  // In the header's order, so index 11 is the attribute. The strings take 36 + 36 + 72 + 20 = 164
  // bytes and these 13 numbers 26, which makes the 190 of a header.
  uint16_t numbers[13] = {};

  std::string Bytes() const {
    auto field = [](std::string s, size_t width) {
      // Pads a short field with NULs and cuts a longer one, so the fields after it keep their
      // offsets.
      s.resize(width, '\0');
      return s;
    };
    std::string out = field(from, 36) + field(to, 36) + field(subject, 72) + field(date, 20);
    for (uint16_t n : numbers) {
      // Low byte first, whatever the byte order of the machine the test runs on.
      out += static_cast<char>(n & 0xff);
      out += static_cast<char>(n >> 8);
    }
    return out;
  }
};

TEST(StoredMessageTest, WritesTheHeaderFieldByFieldAndTheTextWithOneNul) {
  StoredMessage m;
  m.from = "Jane Doe";
  m.to = "IBBS1LINE";
  m.subject = "InterBBS Oneliner";
  m.date_time = "26 Dec 26  10:00:00";
  m.orig_node = 100;
  m.orig_net = 1;
  m.orig_zone = 21;
  // Two different bytes, so that a swapped order shows: 0x0203 must be written as 3, 2.
  m.orig_point = 0x0203;
  m.attribute = kAttributeLocal;
  m.text = "Author: Jane Doe\r";
  std::string bytes = StoredMessageBytes(m);
  ASSERT_EQ(bytes.size(), 190u + m.text.size() + 1);
  EXPECT_EQ(bytes.substr(0, 9), std::string("Jane Doe\0", 9));
  // From the name's NUL at offset 8 to the end of the 36-byte field nothing but NULs may stand.
  EXPECT_EQ(bytes.substr(8, 28), std::string(28, '\0'));
  EXPECT_EQ(bytes.substr(36, 10), std::string("IBBS1LINE\0", 10));
  EXPECT_EQ(bytes.substr(72, 18), std::string("InterBBS Oneliner\0", 18));
  EXPECT_EQ(bytes.substr(144, 20), std::string("26 Dec 26  10:00:00\0", 20));
  // The numbers from offset 164: 100 is 'd' in the third, zone 21 is 0x15 in the eighth, and
  // Local, 0x0100, puts its 1 in the high byte of the twelfth.
  EXPECT_EQ(bytes.substr(164, 26), std::string("\0\0\0\0d\0\0\0\1\0\0\0\0\0\x15\0\0\0\3\2\0\0\0\1\0\0", 26));
  EXPECT_EQ(bytes.substr(190), m.text + '\0');

  // Over-long strings keep the NUL that ends them inside the field.
  m.from = std::string(50, 'f');
  m.subject = std::string(100, 's');
  bytes = StoredMessageBytes(m);
  EXPECT_EQ(bytes.substr(0, 36), std::string(35, 'f') + '\0');
  EXPECT_EQ(bytes.substr(72, 72), std::string(71, 's') + '\0');

  // Reading gives back the cut name of 35 characters, not the 50 that were set.
  StoredMessage back;
  ASSERT_EQ(ParseStoredMessage(bytes, 1000, &back), StoredMessageFault::kNone);
  EXPECT_EQ(back.from, std::string(35, 'f'));
  EXPECT_EQ(back.orig_point, 0x0203);
  EXPECT_EQ(back.attribute, kAttributeLocal);
  EXPECT_EQ(back.text, m.text);
}

TEST(StoredMessageTest, AHeaderThatLiesIsReadWithinItsFields) {
  RawHeader raw;
  // No NUL anywhere in the strings: each stops at its field's end.
  raw.from = std::string(36, 'A');
  raw.to = std::string(36, 'B');
  raw.subject = std::string(72, 'C');
  raw.date = std::string(20, 'D');
  raw.numbers[11] = 0xffff;
  StoredMessage m;
  ASSERT_EQ(ParseStoredMessage(raw.Bytes() + "text", 100, &m), StoredMessageFault::kNone);
  // One character more than StoredMessageBytes would write, since no byte of the field is a NUL.
  EXPECT_EQ(m.from, std::string(36, 'A'));
  EXPECT_EQ(m.to, std::string(36, 'B'));
  EXPECT_EQ(m.subject, std::string(72, 'C'));
  EXPECT_EQ(m.date_time, std::string(20, 'D'));
  EXPECT_EQ(m.attribute, 0xffff);
  EXPECT_EQ(m.text, "text");  // a file without the closing NUL

  // What follows a NUL is the writer's leftover memory, as one tosser leaves it.
  raw = RawHeader();
  raw.from = std::string("Jane\0\x7f\0\0\x30o\xa5\x1b\xff", 13);
  // The message still holds the previous parse, so this also shows that a successful read replaces
  // the old strings.
  ASSERT_EQ(ParseStoredMessage(raw.Bytes() + std::string("body\0garbage", 12), 100, &m),
            StoredMessageFault::kNone);
  EXPECT_EQ(m.from, "Jane");
  EXPECT_EQ(m.text, "body");
}

TEST(StoredMessageTest, AShortFileOrATextPastTheBoundIsNoMessage) {
  StoredMessage m;
  m.from = "untouched";
  const std::string header = RawHeader().Bytes();
  EXPECT_EQ(ParseStoredMessage("", 100, &m), StoredMessageFault::kShort);
  EXPECT_EQ(ParseStoredMessage(header.substr(0, 189), 100, &m), StoredMessageFault::kShort);
  // The 101 bytes of text are the most a caller reads for a bound of 100; with no NUL among the
  // first 100, one standing right after them, as in the next case, does not help.
  EXPECT_EQ(ParseStoredMessage(header + std::string(101, 'x'), 100, &m),
            StoredMessageFault::kTooLong);
  EXPECT_EQ(ParseStoredMessage(header + std::string(101, 'x') + '\0', 100, &m),
            StoredMessageFault::kTooLong);
  EXPECT_EQ(m.from, "untouched");
  EXPECT_EQ(ParseStoredMessage(header + std::string(100, 'x') + '\0', 100, &m),
            StoredMessageFault::kNone);
  // A bare header is a message with an empty text: the closing NUL may be missing.
  EXPECT_EQ(ParseStoredMessage(header, 100, &m), StoredMessageFault::kNone);
  EXPECT_EQ(m.text, "");
}

TEST(StoredMessageTest, DatesHaveTwoSpacesBetweenDayAndTime) {
  EXPECT_EQ(StoredDateTime({2026, 12, 26, 10, 0, 0}), "26 Dec 26  10:00:00");
  // Day, year and time are padded to two digits, and the year loses its century: 2001 becomes 01.
  EXPECT_EQ(StoredDateTime({2001, 1, 2, 3, 4, 5}), "02 Jan 01  03:04:05");
}

}  // namespace
}  // namespace zorpy
