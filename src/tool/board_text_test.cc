/*
 * Checks how foreign text is made fit for the wall, mostly with tables of input and expected
 * result run through WallTextOf at width 78. Separate tests cover colour codes, dropped bytes and
 * character sets, the cut to a width, and the choice of character set by CharsetOf.
 */
#include "tool/board_text.h"

#include <gtest/gtest.h>

namespace zorpy {
namespace {

TEST(BoardTextTest, PipeCodesGiveTheColourAndAreNeverShown) {
  struct Case {
    const char* bytes;
    const char* text;
    int colour;
  };
  // The colour is fixed at the first kept character that is not a blank: in "|07|15Hello |12there"
  // 15 has replaced 7 by the H, and 12 comes too late. Codes above 31, such as "|99", stay as
  // text. In "a||15b" the first bar has no digits after it and stays, while "|15" goes.
  const Case cases[] = {
      {"|14Hello", "Hello", 14},
      {"|07|15Hello |12there", "Hello there", 15},
      {"|17|04Red on blue", "Red on blue", 4},   // background dropped
      {"  |10  spaced", "spaced", 10},            // blanks before the text count for nothing
      {"|00Black", "Black", 0},                   // black is no colour on the wall
      {"|31|9Pipe", "|9Pipe", 0},                 // one digit is no code
      {"Price|99 and |32", "Price|99 and |32", 0},
      {"plain", "plain", 0},
      {"a||15b", "a|b", 0},
      {"|15", "", 15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    BoardText t = WallTextOf(c.bytes, TextCharset::kCp437, 78);
    EXPECT_EQ(t.text, c.text);
    // The colour is compared only where some text is left to carry it.
    if (*c.text) {
      EXPECT_EQ(t.colour, c.colour);
    }
  }
}

TEST(BoardTextTest, EscapeSequencesControlBytesAndWhatTheWallCannotShowAreDropped) {
  struct Case {
    const char* name;
    // A std::string, not a pointer, so that a case can hold a NUL byte by giving its length.
    std::string bytes;
    TextCharset charset;
    std::string text;
  };
  // A broken UTF-8 sequence loses one byte at a time: in "a\xc3(\xe2\x82z" the '(' and the 'z'
  // survive because reading resumes right after each bad byte. In the Latin-1 case 0x9b is a C1
  // control and goes, and then the blank before it is trailing and goes too.
  const Case cases[] = {
      {"ANSI colour", "\x1b[1;31mred\x1b[0m", TextCharset::kCp437, "red"},
      {"clear screen and home", "\x1b[2J\x1b[Hwiped", TextCharset::kCp437, "wiped"},
      {"a title set by OSC", "\x1b]0;owned\x07text", TextCharset::kCp437, "text"},
      {"OSC ended by ST", "\x1b]8;;http://x\x1b\\link", TextCharset::kCp437, "link"},
      {"cut-short sequence", "end\x1b[", TextCharset::kCp437, "end"},
      {"bell, backspace, NUL", std::string("a\x07\x08\0b", 5), TextCharset::kCp437, "ab"},
      {"tab", "a\tb", TextCharset::kCp437, "a b"},
      {"DEL and 255", "a\x7f\xff" "b", TextCharset::kCp437, "ab"},
      {"code page 437 kept", "caf\x82 \xc4\xc4", TextCharset::kCp437, "caf\x82 \xc4\xc4"},
      {"UTF-8", "caf\xc3\xa9 \xe2\x94\x80", TextCharset::kUtf8, "caf\x82 \xc4"},
      {"UTF-8 the code page lacks", "euro \xe2\x82\xac!", TextCharset::kUtf8, "euro !"},
      {"UTF-8 C1 control", "a\xc2\x9b" "2Jb", TextCharset::kUtf8, "a2Jb"},
      {"broken UTF-8", "a\xc3(\xe2\x82z", TextCharset::kUtf8, "a(z"},
      {"Latin-1", "caf\xe9 \x9b", TextCharset::kLatin1, "caf\x82"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(WallTextOf(c.bytes, c.charset, 78).text, c.text);
  }
}

TEST(BoardTextTest, TextsAreCutToTheWidthAfterWhatIsDropped) {
  // The codes take up no width: 70 x's and 20 y's remain, and the cut at 78 leaves 8 y's.
  std::string long_text = "|15" + std::string(70, 'x') + "\x1b[0m" + std::string(20, 'y');
  BoardText t = WallTextOf(long_text, TextCharset::kCp437, 78);
  EXPECT_EQ(t.text, std::string(70, 'x') + std::string(8, 'y'));
  // The first 12 characters end in a blank, which is trimmed after the cut, leaving 11.
  EXPECT_EQ(WallTextOf("name with a tail    ", TextCharset::kCp437, 12).text, "name with a");
}

TEST(BoardTextTest, TheCharsetComesFromTheKludgeOrFromWellFormedUtf8) {
  EXPECT_EQ(CharsetOf("UTF-8 4", "x"), TextCharset::kUtf8);
  EXPECT_EQ(CharsetOf("utf-8 4", "x"), TextCharset::kUtf8);
  EXPECT_EQ(CharsetOf("LATIN-1 2", "x"), TextCharset::kLatin1);
  // A kludge outranks the bytes, even when these are well-formed UTF-8.
  EXPECT_EQ(CharsetOf("CP437 2", "caf\xc3\xa9"), TextCharset::kCp437);
  EXPECT_EQ(CharsetOf("IBMPC 2", "x"), TextCharset::kCp437);
  EXPECT_EQ(CharsetOf(std::nullopt, "caf\xc3\xa9"), TextCharset::kUtf8);
  EXPECT_EQ(CharsetOf(std::nullopt, "plain"), TextCharset::kCp437);
  // 0xc4 would lead a two-byte character, but another 0xc4 cannot continue it, so this
  // line-drawing text is not UTF-8.
  EXPECT_EQ(CharsetOf(std::nullopt, "\xc4\xc4\xc4 rule"), TextCharset::kCp437);
}

}  // namespace
}  // namespace zorpy
