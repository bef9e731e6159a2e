/*
 * Checks the title screen by the cells it leaves on the local console and the bytes it sends down
 * the line, for ANSI, plain and AVATAR callers. Each test opens a session with the banner on row
 * 1, runs the title with one stray key and one real one, then reads back text and attributes.
 * Screen rows and columns count from 1, but a row's text is a string counted from 0, so column 26
 * is index 25.
 */
#include "door/title_screen.h"

#include <gtest/gtest.h>

#include "io/console_output.h"
#include "io/open_link.h"
#include "testing/test_run.h"

namespace zorpy {
namespace {

// One column short of the screen, so a row holding it ends in a blank at column 80.
const std::string kRule79(79, static_cast<char>(196));
constexpr std::string_view kTitle = "OneLiner Door for RemoteAccess";
constexpr std::string_view kPrompt = "[Press Any Key to Continue]: ";

struct TitleTest : ::testing::Test, TestRun {
  // A caller on the line, after the mode banner on row 1.
  void AfterTheBanner(uint8_t emulation, int32_t rate = 2400) {
    Open({.emulation = emulation, .rate = rate});
    SayLine(io, "ANSi NOT Detected!");
    // Forgets the bytes of the opening and the banner, so that the checks on what was sent see the
    // title alone; the local screen keeps the banner.
    host.line.sent.clear();
  }
  void Show() {
    // A key typed ahead is thrown away; the one typed at the prompt counts.
    host.console.Type("a");
    // Five seconds ahead on the fake clock, so this key is not yet there when the title discards
    // what was typed early.
    host.console.TypeAt(host.clock.now_ms() + 5000, "b");
    TitleScreen(door);
  }
  std::string Row(int row) { return io.screen.RowText(row); }
  uint8_t Attr(int column, int row) { return io.screen.At(column, row).attr; }
};

// The large letters on the local screen: ZORPY from column 19 and ONE from
// column 28, eight columns a letter and one between, in line drawing only,
// each letter under a closed cap.
void ExpectLetters(TitleTest& t, int first_row) {
  struct Word {
    int row, column, letters;
  } words[] = {{first_row, 19, 5}, {first_row + 6, 28, 3}};
  for (const Word& word : words) {
    for (int row = word.row; row < word.row + 6; ++row) {
      // A row left blank fails here too: both searches give npos, which passes the first check but
      // not the second.
      std::string text = t.Row(row);
      size_t first = text.find_first_not_of(' '), last = text.find_last_not_of(' ');
      EXPECT_GE(first, static_cast<size_t>(word.column - 1)) << row;
      // For ZORPY the bound is 18 + 45 - 1 = 62, so the last index is at most 61, which is column
      // 62: five letters of eight columns and four gaps.
      EXPECT_LT(last, static_cast<size_t>(word.column - 1 + 9 * word.letters - 1)) << row;
      EXPECT_EQ(text.find_first_not_of(std::string(" \xda\xbf\xc0\xd9\xb3\xc4")), std::string::npos)
          << row;
    }
    for (int letter = 0; letter < word.letters; ++letter) {
      int left = word.column + 9 * letter;
      // A top-left corner with a bottom-left corner right under it is the closed cap, at the left
      // edge of each letter.
      EXPECT_EQ(t.io.screen.At(left, word.row).ch, 0xDA) << letter;
      EXPECT_EQ(t.io.screen.At(left, word.row + 1).ch, 0xC0) << letter;
      EXPECT_EQ(t.io.screen.At(left + 8, word.row).ch, ' ') << letter;  // the gap
    }
  }
}

TEST_F(TitleTest, TheAnsiTitleClearsTheScreenAndDrawsTheLettersInShadedBlue) {
  AfterTheBanner(kAnsi);
  Show();
  // The clear homes the cursor and the line break then moves it to row 2, where the first rule is
  // expected.
  EXPECT_TRUE(host.line.sent.starts_with("\x1b[255D\x1b[40m\x1b[2J\x1b[H\r\n"));
  EXPECT_EQ(Row(1), std::string(80, ' '));  // the banner is gone
  for (int row : {2, 4, 17, 19}) {
    EXPECT_EQ(Row(row), kRule79 + " ") << row;
    for (int column = 1; column <= 79; ++column) {
      uint8_t attr = Attr(column, row);
      EXPECT_TRUE(attr == 1 || attr == 9) << row << " " << column;
    }
  }
  for (int row : {3, 18}) {
    // Index 25 is column 26, one column further right than in the plain title. Capitals and the
    // first letter of "for" are grey, the letters after them white.
    EXPECT_EQ(Row(row).substr(25, kTitle.size()), kTitle) << row;
    EXPECT_EQ(Attr(26, row), 7);   // O
    EXPECT_EQ(Attr(27, row), 15);  // n
    EXPECT_EQ(Attr(29, row), 7);   // L
    EXPECT_EQ(Attr(40, row), 7);   // f
    EXPECT_EQ(Attr(41, row), 15);  // o
  }
  ExpectLetters(*this, 5);
  for (int row = 5; row <= 16; ++row) {
    for (int column = 1; column <= 80; ++column) {
      const Cell& cell = io.screen.At(column, row);
      if (cell.ch != ' ') {
        EXPECT_TRUE(cell.attr == 1 || cell.attr == 9 || cell.attr == 15) << column << " " << row;
      }
    }
  }
  EXPECT_EQ(Attr(19, 5), 15);  // the light catches the top-left corner
  EXPECT_TRUE(host.line.sent.find("\x1b[0m\r\n") != std::string::npos);
  EXPECT_EQ(Row(20).substr(26, kPrompt.size()), kPrompt);
  EXPECT_EQ(Attr(27, 20), 15);  // [
  EXPECT_EQ(Attr(28, 20), 7);   // P
  EXPECT_EQ(Attr(29, 20), 15);  // r
  EXPECT_EQ(io.screen.attribute, 0);
  EXPECT_EQ(door.LastKey, 'b');
}

TEST_F(TitleTest, ThePlainTitleFollowsTheBannerWithTheSameLetters) {
  AfterTheBanner(kPlain);
  Show();
  EXPECT_EQ(host.line.sent.find('\x1b'), std::string::npos);
  EXPECT_TRUE(Row(1).starts_with("ANSi NOT Detected!"));
  for (int row : {2, 4, 17, 19}) EXPECT_EQ(Row(row), kRule79 + " ") << row;
  for (int row : {3, 18})
    EXPECT_EQ(Row(row), std::string(24, ' ') + std::string(kTitle) + std::string(26, ' '));
  ExpectLetters(*this, 5);
  EXPECT_EQ(Row(20), std::string(26, ' ') + std::string(kPrompt) + std::string(25, ' '));
  // Attribute 7 right across the row shows that the plain prompt sets no colours, even on the
  // local screen.
  for (int column = 1; column <= 80; ++column) EXPECT_EQ(Attr(column, 20), 7);
  EXPECT_EQ(door.LastKey, 'b');

  // The large letters are the ANSI title's, character for character.
  TestRun ansi_run;
  FakeHost& ansi_host = ansi_run.host;
  Layer& ansi = ansi_run.io;
  Door& ansi_door = ansi_run.door;
  // This run has no banner, yet its rows can be compared, because the ANSI title clears the screen
  // and starts on row 2, just where the banner leaves the plain one.
  ansi_run.Open({.emulation = kAnsi, .rate = 0});
  ansi_host.console.TypeAt(1000, "b");
  TitleScreen(ansi_door);
  for (int row = 5; row <= 16; ++row) EXPECT_EQ(ansi.screen.RowText(row), Row(row)) << row;
}

TEST_F(TitleTest, AnAvatarSessionGetsThePlainTitleWithItsColoursLocally) {
  // The banner surviving on row 1 and the title at index 24 mark the plain layout, while the
  // prompt's white bracket and grey capital show the colours.
  AfterTheBanner(kAvatar, 0);
  Show();
  EXPECT_TRUE(Row(1).starts_with("ANSi NOT Detected!"));
  EXPECT_EQ(Row(3).substr(24, kTitle.size()), kTitle);
  EXPECT_EQ(Attr(27, 20), 15);
  EXPECT_EQ(Attr(28, 20), 7);
  EXPECT_EQ(io.screen.attribute, 0);
}

}  // namespace
}  // namespace zorpy
