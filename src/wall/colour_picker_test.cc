/*
 * Types entries into a simulated line and checks the colour picked, the bytes the caller got and
 * the cells on the local screen. Draws counts the title in the sent bytes, which tells an entry
 * accepted at once from one that brought the screen back. Plain emulation is used where the layout
 * is compared as bytes, since colours add nothing to them there, and ANSI where the local
 * attributes are checked. The last test calls ColourOfNumber directly and needs no line.
 */
#include "wall/colour_picker.h"

#include <gtest/gtest.h>

#include "io/open_link.h"
#include "io/product.h"
#include "io/text.h"
#include "testing/test_run.h"

namespace zorpy {
namespace {

const std::string kTitle = "What Color Do You Want Your Oneliner To Be??";

struct ColourPickerTest : ::testing::Test, TestRun {
  ColourPickerTest() { config.info.CallerName = "Jane Doe"; }
  int Draws() const {
    int count = 0;
    for (size_t at = 0;
         (at = host.line.sent.find(kTitle, at)) != std::string::npos; ++at)
      ++count;
    return count;
  }

};

TEST_F(ColourPickerTest, EveryEntryInTheTableGivesItsColourAndSequence) {
  Open({.emulation = kAnsi});
  // Indexed by colour number, with slot 0 unused, and written without the leading escape, which
  // the loop below adds.
  const char* sequences[16] = {"",         "[0;34m",   "[0;32m",   "[0;36m",
                               "[0;31m",   "[0;35m",   "[0;33m",   "[0m",
                               "[0;1;30m", "[0;1;34m", "[0;1;32m", "[0;1;36m",
                               "[0;1;31m", "[0;1;35m", "[0;1;33m", "[0;1m"};
  struct Case {
    std::string entry;
    int colour;
    std::string sequence;
  };
  std::vector<Case> cases = {{"", 15, "\x1b[0;37;1m"}};
  for (int k = 1; k <= 15; ++k) {
    std::string sequence = std::string("\x1b") + sequences[k];
    cases.push_back({TwoDigitText(k), k, sequence});
    // Two-digit entries for 15 colours, single digits for 9 of them and the empty entry make 25
    // cases, one for each row of the table.
    if (k <= 9) cases.push_back({std::to_string(k), k, sequence});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE("entry \"" + c.entry + "\"");
    // The sent bytes pile up over the run, so they are cleared for Draws to count this entry's
    // screens alone.
    host.line.sent.clear();
    host.line.Send(c.entry + "\r");
    PickedColour picked = PickColour(io);
    EXPECT_EQ(picked.TextColour, c.colour);
    EXPECT_EQ(picked.AnsiColour, c.sequence);
    EXPECT_EQ(Draws(), 1);
  }
}

TEST_F(ColourPickerTest, AnyOtherEntryDrawsTheScreenAgainWithoutAWord) {
  Open({.emulation = kPlain});
  for (std::string entry :
       {"0", "00", "16", "99", "1 ", " 1", "a", "A", "5!", "\t"}) {
    SCOPED_TRACE("entry \"" + entry + "\"");
    host.line.sent.clear();
    // Two misses and a hit: the screen is drawn for the entry, for "x" and for "05", hence the
    // three draws expected.
    host.line.Send(entry + "\r" + "x\r" + "05\r");  // "x" is upper-cased: no
    PickedColour picked = PickColour(io);
    EXPECT_EQ(picked.TextColour, 5);
    EXPECT_EQ(Draws(), 3);
    // Cutting at the second title leaves the first screen, the echo and the \f that clears for the
    // next drawing.
    size_t second =
        host.line.sent.find(kTitle, host.line.sent.find(kTitle) + 1);
    std::string first_screen = host.line.sent.substr(0, second);
    std::string echo = entry == "a" ? "A" : entry == "\t" ? "  " : entry;
    EXPECT_TRUE(
        first_screen.ends_with("Choose a Color, Jane Doe: " + echo + "\f"))
        << first_screen.substr(first_screen.size() - 40);
  }
}

TEST_F(ColourPickerTest, TheCallerGetsTheScreenAsLaidOut) {
  Open({.emulation = kPlain});
  host.line.Send("12\r");
  PickColour(io);
  const std::string rule79(79, '\xc4'), blocks = "\xdb\xdb";
  std::string samples;
  for (int k = 1; k <= 12; ++k) samples += blocks + " ";
  samples +=
      blocks + " " + blocks + " " + blocks + "    Pick a Color!  Any Color!";
  const std::string ten(10, ' ');
  EXPECT_EQ(
      host.line.sent,
      "\f" + kTitle + "\r\n" + rule79 + "\r\n" + samples + "\r\n" +
          "01 02 03 04 05 06 07 08 09 10 11 12 13 14 15" +
          "      The Choice is Yours.. \r\n" + rule79 + "\r\n" + ten +
          "01 = Dark Blue      06 = Brown              11 = Bright Cyan\r\n" +
          ten +
          "02 = Dark Green     07 = Light Grey         12 = Bright Red\r\n" +
          ten +
          "03 = Dark Cyan      08 = Dark Grey          13 = Bright Purple\r\n" +
          ten + "04 = Dark Red       09 = Light Blue         14 = Yellow\r\n" +
          ten +
          "05 = Dark Purple    10 = Bright Green       15 = Bright White\r\n" +
          std::string(80, '\xc4') + CenterText(kCreditLine, 80) + "\r\n\r\n" +
          "Choose a Color, Jane Doe: 12");
}

TEST_F(ColourPickerTest, TheLocalScreenShowsEachSampleInItsColour) {
  Open({.emulation = kAnsi});
  host.line.Send("3\r");
  PickColour(io);
  const LocalConsole& s = io.screen;
  EXPECT_EQ(s.RowText(1).substr(0, 44), kTitle);
  EXPECT_EQ(s.At(1, 1).attr, 15);
  EXPECT_EQ(s.At(79, 2).ch, 196);
  EXPECT_EQ(s.At(79, 2).attr, 9);
  EXPECT_EQ(s.At(80, 2).ch, ' ');
  for (int k = 1; k <= 15; ++k) {
    // k = 1 gives column 1 and k = 15 gives column 43. At() counts columns from 1, while substr
    // counts from 0.
    int column = 3 * k - 2;
    SCOPED_TRACE(k);
    EXPECT_EQ(s.At(column, 3).ch, 219);
    EXPECT_EQ(s.At(column + 1, 3).ch, 219);
    EXPECT_EQ(s.At(column, 3).attr, k);
    EXPECT_EQ(s.RowText(4).substr(static_cast<size_t>(column - 1), 2),
              TwoDigitText(k));
  }
  // Fifteen samples take 15 * 3 - 1 = 44 columns, so the words start at index 44.
  EXPECT_EQ(s.RowText(3).substr(44, 29), "    Pick a Color!  Any Color!");
  // Column 47 is among the six spaces ahead of the words, which carry their colour too.
  EXPECT_EQ(s.At(47, 4).attr, 11);  // "The Choice is Yours.."
  EXPECT_EQ(s.At(80, 11).ch, 196);  // the full rule
  // The credit line follows the full rule in row 11 directly: the wrap after 80 characters leaves
  // no blank row.
  EXPECT_EQ(s.RowText(12), PadRight(CenterText(kCreditLine, 80), 80));
  EXPECT_EQ(s.At(16, 12).attr, 8);
  EXPECT_EQ(s.RowText(14).substr(0, 27), "Choose a Color, Jane Doe: 3");
  EXPECT_EQ(s.At(1, 14).attr, 15);
  // "Choose a Color, " takes 16 columns, so the name starts at 17, the colon stands at 17 + 8 = 25
  // and the echo at 27.
  EXPECT_EQ(s.At(17, 14).attr, 10);
  EXPECT_EQ(s.At(25, 14).attr, 8);
  EXPECT_EQ(s.At(27, 14).attr, 11);  // the echo
}

}  // namespace
}  // namespace zorpy

namespace zorpy {
namespace {

// What zorpy-wall's --colour and a history record's colour entry stand for:
// the choice the picker makes for that number typed, the empty entry for 0.
TEST(ColourOfNumberTest, ANumberIsTheChoiceItsDigitsMakeAndZeroTheEmptyEntry) {
  // 16 and -3 lie on either side of the range and fall back to the empty entry; its sequence tells
  // that result from a typed "15", which has the same colour.
  const struct {
    int number;
    uint8_t colour;
    std::string ansi;
  } cases[] = {{0, 15, "\x1b[0;37;1m"}, {1, 1, "\x1b[0;34m"},  {7, 7, "\x1b[0m"},
               {15, 15, "\x1b[0;1m"},   {16, 15, "\x1b[0;37;1m"}, {-3, 15, "\x1b[0;37;1m"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.number);
    PickedColour picked = ColourOfNumber(c.number);
    EXPECT_EQ(picked.TextColour, c.colour);
    EXPECT_EQ(picked.AnsiColour, c.ansi);
  }
}

}  // namespace
}  // namespace zorpy
