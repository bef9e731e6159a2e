/*
 * Checks both directions of the caller's character set against exact bytes: code page 437 turned
 * into UTF-8 for sending, and one UTF-8 character turned back into a single key. Each test is
 * plain calls on values, with no line or layer behind it. The malformed sequences matter as much
 * as the good ones, since a terminal may send either.
 */
#include "io/line/caller_charset.h"

#include <gtest/gtest.h>

#include <string>

#include "host/cp437.h"
#include "testing/test_caller.h"

namespace zorpy {
namespace {

TEST(CallerCharsetTest, EveryByteBecomesTheSysopsGlyphAndControlsStayControls) {
  std::string all;
  for (int byte = 0; byte < 256; ++byte) all += static_cast<char>(byte);
  // Starts non-empty, so that old contents surviving the call would break the count of 256
  // characters below.
  std::string buffer = "left over from before";
  std::string_view utf8 = Cp437ToUtf8(all, buffer);
  std::optional<std::u32string> decoded = DecodeUtf8(utf8);
  ASSERT_TRUE(decoded.has_value());
  ASSERT_EQ(decoded->size(), 256u);
  for (int byte = 0; byte < 256; ++byte) {
    // Code page 437 has pictures for the controls too, so the glyph table is asked only from 128
    // up; 0x1b has to stay an escape.
    char32_t expected = byte < 128 ? static_cast<char32_t>(byte)
                                   : Cp437Glyph(static_cast<uint8_t>(byte));
    EXPECT_EQ((*decoded)[byte], expected) << byte;
  }
  EXPECT_EQ(utf8.substr(0, 128), std::string_view(all).substr(0, 128))
      << "ASCII and controls byte for byte";

  // The buffer is reused: a shorter text after a longer one.
  EXPECT_EQ(Cp437ToUtf8("", buffer), "");
  // The rule 0xc4 is U+2500, three bytes in UTF-8, while the colour sequence and the line end
  // around it pass unchanged.
  EXPECT_EQ(Cp437ToUtf8("\x1b[0;1;33m\xc4\xc4\r\n", buffer),
            "\x1b[0;1;33m\xe2\x94\x80\xe2\x94\x80\r\n");
}

TEST(CallerCharsetTest, TheSysopsSettingIsReadInAnyCaseAndNothingElseIsTaken) {
  struct Case {
    const char* name;
    std::optional<CallerCharset> charset;
  } cases[] = {
      {"cp437", CallerCharset::kCp437}, {"CP437", CallerCharset::kCp437},
      {"utf-8", CallerCharset::kUtf8},  {"UTF8", CallerCharset::kUtf8},
      {"Auto", CallerCharset::kAuto},   {"", std::nullopt},
      {"latin1", std::nullopt},         {"utf-8 ", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseCharset(c.name), c.charset) << c.name;
}

// The overlong case e0 81 81 would decode to 0x41, an 'A'; the key is 0xe0 instead, so a letter
// cannot arrive in disguise.
TEST(CallerCharsetTest, AWholeCharacterIsOneKeyThatIsNeverAscii) {
  struct Case {
    const char* what;
    std::string sequence;
    uint8_t key;
  } cases[] = {
      {"ASCII", "a", 'a'},
      {"e acute", "\xc3\xa9", 0x82},
      {"no-break space", "\xc2\xa0", 255},
      {"a box rule", "\xe2\x94\x80", 0xc4},
      {"not in the code page", "\xe2\x82\xac", 0xe2},
      {"four bytes", "\xf0\x9f\x98\x80", 0xf0},
      {"cut short", "\xe2\x94", 0xe2},
      {"an overlong A", "\xe0\x81\x81", 0xe0},
      {"a stray continuation byte", "\xa9", 0xa9},
  };
  for (const Case& c : cases) EXPECT_EQ(Utf8Key(c.sequence), c.key) << c.what;
}

// 0xc0 and 0xc1 could begin only overlong forms, and 0xf5 and above would pass U+10FFFF, so each
// counts as a single byte.
TEST(CallerCharsetTest, SequenceLengthsFollowTheLeadByte) {
  struct Case {
    uint8_t lead;
    int length;
  } cases[] = {{'A', 1},  {0x7f, 1}, {0x80, 1}, {0xbf, 1}, {0xc0, 1}, {0xc1, 1},
               {0xc2, 2}, {0xdf, 2}, {0xe0, 3}, {0xef, 3}, {0xf0, 4}, {0xf4, 4},
               {0xf5, 1}, {0xff, 1}};
  for (const Case& c : cases) EXPECT_EQ(Utf8SequenceLength(c.lead), c.length) << int(c.lead);
}

}  // namespace
}  // namespace zorpy
