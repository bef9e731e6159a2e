#include "io/keys/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zorpy {
namespace {

// What a run of bytes decodes to, written as text: a key as its byte, a
// sequence as "<" its introducer and last byte ">".
std::string Decode(KeyDecoder& decoder, const std::string& bytes, int64_t at_ms = 0) {
  for (char c : bytes) decoder.Feed(static_cast<uint8_t>(c), at_ms);
  std::string out;
  while (decoder.Ready()) {
    DecodedKey key = decoder.Take();
    if (key.kind == DecodedKey::Kind::kSequence)
      out += std::string("<") + static_cast<char>(key.introducer) +
             static_cast<char>(key.byte) + ">";
    else
      out += static_cast<char>(key.byte);
  }
  return out;
}

struct Case {
  const char* what;
  std::string bytes;   // all read at the same moment
  std::string decoded;
};

TEST(KeyDecoderTest, BytesReadTogetherDecodeToTheirKeys) {
  const std::vector<Case> cases = {
      {"plain keys", "ab1 ", "ab1 "},
      {"CR LF is one Enter", "a\r\nb", "a\rb"},
      {"only the LF straight after a CR goes", "\n\r\r\n\n", "\n\r\r\n"},
      {"CR NUL stays CR and NUL", std::string("\r\0", 2), std::string("\r\0", 2)},
      {"cursor keys", "\x1b[A\x1b[B\x1b[C\x1b[D", "<[A><[B><[C><[D>"},
      {"keys in the other cursor mode", "\x1bOA\x1bOH\x1bOP", "<OA><OH><OP>"},
      {"parameters and intermediates", "x\x1b[1;5D\x1b[15~\x1b[ @y", "x<[D><[~><[@>y"},
      {"the cursor position answer", "\x1b[25;80R", "<[R>"},
      {"ESC and another key: both keys", "\x1bx", "\x1bx"},
      {"ESC ESC: the first is a key, the second waits", "\x1b\x1b", "\x1b"},
      {"a control byte breaks a sequence and counts", "\x1b[12\rq", "\rq"},
      {"ESC O and a control byte", "\x1bO\rq", "\rq"},
      {"telnet option talk is never a key", "a\xff\xfb\x01\xff\xfd\x03" "b", "ab"},
      {"telnet commands without options", "\xff\xf1x\xff\xf9y\xff\xf0z", "xyz"},
      {"subnegotiation up to IAC SE", "a\xff\xfa\x18\x01xterm\xff\xf0" "b", "ab"},
      {"IAC IAC inside a subnegotiation does not end it",
       "\xff\xfa\x1f\xff\xff\x19\xff\xf0k", "k"},
      {"IAC IAC is the byte 255", "\xff\xff", "\xff"},
      {"IAC and no command: the IAC alone is dropped", "\xff" "a", "a"},
      {"telnet talk inside CR LF and inside a sequence", "\r\xff\xf1\n\x1b[\xff\xfd\x01" "A",
       "\r<[A>"},
  };
  for (const Case& c : cases) {
    KeyDecoder decoder;
    EXPECT_EQ(Decode(decoder, c.bytes), c.decoded) << c.what;
  }
}

TEST(KeyDecoderTest, TheWindowAfterAnEscDecidesBetweenTheKeyEscAndASequence) {
  KeyDecoder decoder;
  decoder.Feed(27, 1000);
  EXPECT_FALSE(decoder.Ready());
  EXPECT_EQ(decoder.WindowLeftMs(1040), 60);
  decoder.Expire(1099);
  EXPECT_FALSE(decoder.Ready());
  EXPECT_EQ(Decode(decoder, "[A", 1099), "<[A>");  // just inside the window
  EXPECT_EQ(decoder.WindowLeftMs(1099), -1);

  // A lone ESC becomes the key once the window has passed.
  decoder.Feed(27, 2000);
  decoder.Expire(2100);
  EXPECT_EQ(decoder.WindowLeftMs(2100), -1);
  EXPECT_EQ(Decode(decoder, ""), "\x1b");

  // Bytes after the window are keys of their own, after the ESC.
  decoder.Feed(27, 3000);
  EXPECT_EQ(Decode(decoder, "[A", 3100), "\x1b[A");

  // A sequence cut short by the window is dropped; what follows counts.
  decoder.Feed(27, 4000);
  decoder.Feed('[', 4010);
  decoder.Feed('1', 4020);
  EXPECT_EQ(Decode(decoder, "5~", 4150), "5~");
}

// What reads a report from the keys must know of a sequence that went
// between them (a case the cursor-report fuzz target found).
TEST(KeyDecoderTest, DroppedCountsEachSequenceBrokenOrCutShort) {
  KeyDecoder decoder;
  EXPECT_EQ(Decode(decoder, "\x1b[A\x1b\x1bx"), "<[A>\x1b\x1bx");
  EXPECT_EQ(decoder.Dropped(), 0u) << "a sequence, an ESC and a key: nothing dropped";
  EXPECT_EQ(Decode(decoder, "\x1b[12\rq"), "\rq");
  EXPECT_EQ(decoder.Dropped(), 1u) << "broken by the CR";
  decoder.Feed(27, 1000);
  decoder.Feed('[', 1010);
  decoder.Expire(1200);
  EXPECT_EQ(decoder.Dropped(), 2u) << "cut short by the window";
  decoder.Feed(27, 2000);
  decoder.Expire(2200);
  EXPECT_EQ(Decode(decoder, ""), "\x1b");
  EXPECT_EQ(decoder.Dropped(), 2u) << "a lone ESC is a key, not a sequence";
}

TEST(KeyDecoderTest, AUtf8CallersCharacterIsOneKeyThatIsNeverAscii) {
  // Each key as its byte: é and ü are in code page 437 (130, 129), € is not
  // and gives its first byte.
  const std::vector<Case> cases = {
      {"two-byte characters", "a\xc3\xa9\xc3\xbc" "b", "a\x82\x81" "b"},
      {"a three-byte character without a code page glyph", "\xe2\x82\xac", "\xe2"},
      {"a byte that breaks a character is the next key", "\xc3" "a", "\xc3" "a"},
      {"a sequence after a character", "\xc3\xa9\x1b[D", "\x82<[D>"},
      {"telnet talk inside a character", "\xc3\xff\xf1\xa9", "\x82"},
  };
  for (const Case& c : cases) {
    KeyDecoder decoder;
    decoder.SetUtf8(true);
    EXPECT_EQ(Decode(decoder, c.bytes), c.decoded) << c.what;
  }
  // Without UTF-8 every byte is a key of its own.
  KeyDecoder cp437;
  EXPECT_EQ(Decode(cp437, "\xc3\xa9"), "\xc3\xa9");

  // The rest of a character has the escape window to come.
  KeyDecoder decoder;
  decoder.SetUtf8(true);
  decoder.Feed(0xe2, 1000);
  EXPECT_EQ(decoder.WindowLeftMs(1030), 70);
  decoder.Feed(0x82, 1050);
  decoder.Expire(1100);
  EXPECT_EQ(Decode(decoder, ""), "\xe2");
  EXPECT_EQ(Decode(decoder, "\xac", 1100), "\xac") << "too late: a key of its own";
}

TEST(KeyDecoderTest, ASequenceKeepsItsParameters) {
  KeyDecoder decoder;
  Decode(decoder, "\x1b[25;2");
  decoder.Feed('R', 0);
  ASSERT_TRUE(decoder.Ready());
  DecodedKey answer = decoder.Take();
  EXPECT_EQ(answer.kind, DecodedKey::Kind::kSequence);
  EXPECT_EQ(answer.parameters, "25;2");
}

TEST(KeyDecoderTest, PurgeDropsWhatWaitsButRemembersTheCr) {
  KeyDecoder decoder;
  EXPECT_EQ(Decode(decoder, "\r"), "\r");
  for (char c : std::string("a\x1b[1")) decoder.Feed(static_cast<uint8_t>(c), 0);
  decoder.Purge();
  EXPECT_FALSE(decoder.Ready());
  EXPECT_EQ(decoder.WindowLeftMs(0), -1);
  EXPECT_EQ(Decode(decoder, "A"), "A");  // the sequence begun before is gone
  EXPECT_EQ(Decode(decoder, "\r"), "\r");
  decoder.Purge();
  EXPECT_EQ(Decode(decoder, "\nn"), "n");
  // A telnet command cut by the purge does not swallow the next key.
  Decode(decoder, "\xff\xfa");
  decoder.Purge();
  EXPECT_EQ(Decode(decoder, "k"), "k");
}

}  // namespace
}  // namespace zorpy
