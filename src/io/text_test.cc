/*
 * Checks the text functions at the edges of their ranges: empty texts, negative and huge counts
 * and widths, bytes above 127 and the ends of the 32-bit range. Where many inputs share one rule,
 * a test loops over a table and prints the input or its sizes on failure, so a new case is a new
 * row. The centring test builds its expected text with Fit and so relies on that cut.
 */
#include "io/text.h"

#include <gtest/gtest.h>

#include <climits>

namespace zorpy {
namespace {

TEST(TextTest, HasCharFindsAnyByte) {
  EXPECT_TRUE(HasChar('b', "abc"));
  EXPECT_FALSE(HasChar('d', "abc"));
  EXPECT_FALSE(HasChar('a', ""));
  // The length is given because a view made from the literal alone would end at the zero byte.
  EXPECT_TRUE(HasChar(0, std::string_view("a\0b", 3)));
  // Where char is signed this byte is negative, so the match needs HasChar's cast of 196 to char.
  EXPECT_TRUE(HasChar(196, "\xC4"));
}

TEST(TextTest, RepeatTextKeepsTheFirst255Characters) {
  EXPECT_EQ(RepeatText("-*", 39).size(), 78u);
  EXPECT_EQ(RepeatText("-*", 39).substr(76), "-*");
  std::string ab127;
  for (int i = 0; i < 127; ++i) ab127 += "ab";
  // 127 copies make 254 characters; the 128th brings two more, and only its "a" fits.
  EXPECT_EQ(RepeatText("ab", 200), ab127 + "a");
  EXPECT_EQ(RepeatText("x", INT_MAX).size(), 255u);
  // An empty text never reaches 255 characters, so the size test alone would let this run through
  // the whole count.
  EXPECT_EQ(RepeatText("", INT_MAX), "");
  EXPECT_EQ(RepeatText("ab", 0), "");
  EXPECT_EQ(RepeatText("ab", -3), "");
  EXPECT_EQ(RepeatText("ab", INT_MIN), "");
}

TEST(TextTest, CenterTextPutsHalfTheGapInFront) {
  struct Case {
    size_t length;
    int width;
    size_t spaces;
  };
  const Case cases[] =
      {
          {22, 80, 29},  // "An ERROR Has Occurred!"
          {79, 80, 0},    {80, 80, 0}, {81, 80, 0}, {21, 80, 29},
          {0, 80, 40},    {3, 0, 0},   {3, -7, 0},  {3, INT_MIN, 0},
          {1, 1000, 499},  // kept to 255 characters, all spaces
      };
  for (const Case& c : cases) {
    std::string text(c.length, 't');
    std::string centred = CenterText(text, c.width);
    // The expected text is cut as well: 499 spaces and one letter become 255 spaces.
    std::string expected = Fit(std::string(c.spaces, ' ') + text);
    EXPECT_EQ(centred, expected) << c.length << " in " << c.width;
  }
  EXPECT_EQ(CenterText("An ERROR Has Occurred!", 80),
            std::string(29, ' ') + "An ERROR Has Occurred!");
}

TEST(TextTest, PadRightFillsToTheWidth) {
  EXPECT_EQ(PadRight("ab", 5), "ab   ");
  EXPECT_EQ(PadRight("abcde", 5), "abcde");
  EXPECT_EQ(PadRight("abcdef", 5), "abcdef");
  EXPECT_EQ(PadRight("ab", -1), "ab");
  EXPECT_EQ(PadRight("", 0), "");
  EXPECT_EQ(PadRight("ab", INT_MAX).size(), 255u);
}

TEST(TextTest, LowerTextChangesOnlyAToZ) {
  // The marks @ and [ stand right beside A and Z, and ` and { beside a and z, so a range one too
  // wide would show here.
  EXPECT_EQ(LowerText("AbZ@[`{\x8E\xC4 1"), "abz@[`{\x8E\xC4 1");
}

TEST(TextTest, ProperCaseTextCapitalisesAfterEverySeparator) {
  struct Case {
    const char* text;
    const char* proper;
  };
  const Case cases[] = {
      {"JOHN O'REILLY-SMITH", "John O'Reilly-Smith"},
      {"McDONALD", "Mcdonald"},
      {"1ST CHOICE", "1st Choice"},
      {"", ""},
      {"a", "A"},
      {"  two  spaces", "  Two  Spaces"},
      // Every separator: 32-47, 58-64, 91-96, 123-125.
      {"a!b/c:d@e[f`g{h}i", "A!B/C:D@E[F`G{H}I"},
      // Not separators: digits, tilde, control bytes, bytes from 127 up.
      {"x9y~z\x01q\x7Fr\x80s\xFFt", "X9y~z\x01q\x7Fr\x80s\xFFt"},
      {"\x82\x90tE", "\x82\x90te"},  // bytes above 127 stay as they are
  };
  for (const Case& c : cases)
    EXPECT_EQ(ProperCaseText(c.text), c.proper) << c.text;
}

TEST(TextTest, DecimalAndTwoDigitText) {
  EXPECT_EQ(DecimalText(0), "0");
  EXPECT_EQ(DecimalText(2400), "2400");
  EXPECT_EQ(DecimalText(-17), "-17");
  EXPECT_EQ(DecimalText(INT32_MIN), "-2147483648");
  EXPECT_EQ(DecimalText(INT32_MAX), "2147483647");
  EXPECT_EQ(TwoDigitText(7), "07");
  EXPECT_EQ(TwoDigitText(0), "00");
  EXPECT_EQ(TwoDigitText(12), "12");
  EXPECT_EQ(TwoDigitText(123), "123");
  // The minus sign counts as a character, so no zero is added.
  EXPECT_EQ(TwoDigitText(-5), "-5");
}

TEST(TextTest, TextValueReadsDecimalAndHexOrGivesZero) {
  struct Case {
    const char* text;
    int32_t value;
  };
  const Case cases[] = {
      {"2400", 2400},
      {"   42", 42},
      {"+7", 7},
      {"-7", -7},
      {"007", 7},
      {"0", 0},
      {"2147483647", INT32_MAX},
      {"-2147483648", INT32_MIN},
      {"000000000000002147483647", INT32_MAX},
      {"$1f", 31},
      {"$1F", 31},
      {"-$10", -16},
      {"+$a", 10},
      {"  $7FFFFFFF", INT32_MAX},
      {"$FFFFFFFF", -1},
      {"$80000000", INT32_MIN},
      {"-$80000000", INT32_MIN},
      {"$00000001", 1},
      // Nothing to read, or something left over.
      {"", 0},
      {"   ", 0},
      {"+", 0},
      {"-", 0},
      {"$", 0},
      {"-$", 0},
      {"1 ", 0},
      {"12ab", 0},
      {"1.5", 0},
      {"\t1", 0},
      {"+-1", 0},
      {"$123456789", 0},  // nine hex digits
      {"$1G", 0},
      {"0x10", 0},
      // Too large.
      {"2147483648", 0},
      {"-2147483649", 0},
      {"99999999999999999999999", 0},
  };
  // A refused text and a real zero both give 0, so the rows expecting 0 cannot tell the two apart.
  for (const Case& c : cases) EXPECT_EQ(TextValue(c.text), c.value) << c.text;
}

TEST(TextTest, ClockSecondsCountsNoLeapDays) {
  auto at = [](int year, int month, int day, int hour, int minute, int second) {
    return ClockSeconds(LocalTime{year, month, day, hour, minute, second});
  };
  // The day is counted from 1, so the first midnight of 1980 is already one day's seconds.
  EXPECT_EQ(at(1980, 1, 1, 0, 0, 0), 86400);
  // 59 days come before March, the 2nd adds two, and 1981 adds one year of 365 days.
  EXPECT_EQ(at(1981, 3, 2, 1, 2, 3),
            (59 + 2) * 86400 + 31536000 + 3600 + 120 + 3);
  // Year end and the end of February in a common year: one second apart.
  EXPECT_EQ(at(2023, 1, 1, 0, 0, 0) - at(2022, 12, 31, 23, 59, 59), 1);
  EXPECT_EQ(at(2023, 3, 1, 0, 0, 0) - at(2023, 2, 28, 23, 59, 59), 1);
  // In a leap year 29 February reads as 1 March: the end of it falls back.
  EXPECT_EQ(at(2024, 2, 29, 0, 0, 0), at(2024, 3, 1, 0, 0, 0));
  // Both dates count 60 days, 31 + 29 and 59 + 1, so the later midnight lies 86399 seconds behind
  // the end of the 29th.
  EXPECT_EQ(at(2024, 3, 1, 0, 0, 0) - at(2024, 2, 29, 23, 59, 59), -86399);
  // Past 2047 the sum leaves the 32-bit range and wraps.
  uint32_t wide = (334u + 31u) * 86400u + 80u * 31536000u;
  // The sum is 2554416000, which still fits 32 unsigned bits but reads as -1740551296 when signed.
  EXPECT_EQ(at(2060, 12, 31, 0, 0, 0), static_cast<int32_t>(wide));
  EXPECT_LT(at(2060, 12, 31, 0, 0, 0), 0);
}

}  // namespace
}  // namespace zorpy
