/*
 * Draws the built-in menu on a test layer and checks it twice over: as the bytes sent on the line
 * and as the screen those texts leave, by character and by attribute. Show must run first, as the
 * row helpers read the screen it leaves behind. The expected text is built from numeric character
 * codes and a separate copy of the title, so a change to the constants used for drawing shows up
 * as a failure.
 */
#include "door/menu_screen.h"

#include <gtest/gtest.h>

#include "io/open_link.h"
#include "testing/test_run.h"

namespace zorpy {
namespace {

std::string Times(int count, int byte) {
  return std::string(static_cast<size_t>(count), static_cast<char>(byte));
}
const std::string kDot = Times(1, 250);
constexpr std::string_view kTitle = "OneLiner Door for RemoteAccess";

struct MenuTest : ::testing::Test, TestRun {
  // The text left over on the screen gives the clearing something to remove. The sent bytes are
  // emptied after OpenLink and just before the drawing, so that starts_with sees the menu's own
  // first bytes.
  void Show(uint8_t emulation) {
    config.info.Emulation = emulation;
    config.info.BaudRate = 2400;
    OpenLink(io, config, 25);
    io.screen.Write("left over");
    host.line.sent.clear();
    BuiltInMenu(io);
  }
  std::string Row(int row) { return io.screen.RowText(row); }
  // The characters of a row from a column on, and their attributes.
  std::string Text(int column, int row, int count) {
    // Columns count from 1 and string positions from 0: column 23 with a count of 34 takes
    // positions 22 to 55.
    return Row(row).substr(static_cast<size_t>(column - 1), static_cast<size_t>(count));
  }
  // An attribute holds the foreground in its low four bits and the background above them, so 0x1F
  // is white (15) on blue (1).
  std::vector<uint8_t> Attrs(int column, int row, int count) {
    std::vector<uint8_t> attrs;
    for (int i = 0; i < count; ++i) attrs.push_back(io.screen.At(column + i, row).attr);
    return attrs;
  }

};

TEST_F(MenuTest, TheAnsiMenuDrawsItsFramesAndCommandsInColour) {
  Show(kAnsi);
  const std::string& sent = host.line.sent;
  EXPECT_TRUE(sent.starts_with("\x1b[2J\x1b[H\r\n\r\n\x1b[0;1m\r\n"));
  EXPECT_NE(sent.find("\x1b[22C"), std::string::npos);
  EXPECT_NE(sent.find("\x1b[24C"), std::string::npos);
  for (int row : {1, 2, 3, 7, 9, 11, 13, 15, 19}) EXPECT_EQ(Row(row), Times(80, ' ')) << row;

  // Row 4: the name between double rules.
  std::string heading =
      kDot + Times(2, 196) + Times(7, 205) + "ZoRpY /*/oNEs" + Times(8, 205) + Times(2, 196) + kDot;
  EXPECT_EQ(Text(23, 4, 34), heading);
  EXPECT_EQ(Row(4).find_first_not_of(' '), 22u);
  std::vector<uint8_t> heading_colours = {13, 7, 7};
  // The count comes first and the colour second: seven cells of 8, then six of 9. The runs add up
  // to 34, and a wrong length fails the comparison as surely as a wrong colour.
  heading_colours.insert(heading_colours.end(), 7, 8);
  heading_colours.insert(heading_colours.end(), 6, 9);
  heading_colours.insert(heading_colours.end(), {15, 13, 15, 9, 9, 9, 9});
  heading_colours.insert(heading_colours.end(), 8, 8);
  heading_colours.insert(heading_colours.end(), {7, 7, 13});
  EXPECT_EQ(Attrs(23, 4, 34), heading_colours);

  // Rows 5 and 17: the white-on-blue bar; 6, 16 and 18 its frames.
  for (int row : {5, 17}) {
    EXPECT_EQ(Text(23, row, 34), "  " + std::string(kTitle) + "  ") << row;
    EXPECT_EQ(Attrs(23, row, 34), std::vector<uint8_t>(34, 0x1F)) << row;
    // Column 57 is the first one past the bar, 23 + 34.
    EXPECT_EQ(io.screen.At(57, row).ch, ' ') << row;
  }
  for (int row : {6, 16, 18}) {
    EXPECT_EQ(Text(23, row, 34), kDot + Times(2, 196) + Times(28, 205) + Times(2, 196) + kDot)
        << row;
    std::vector<uint8_t> colours = {13, 7, 7};
    colours.insert(colours.end(), 28, 8);
    colours.insert(colours.end(), {7, 7, 13});
    EXPECT_EQ(Attrs(23, row, 34), colours) << row;
  }

  // The commands.
  struct Command {
    int row;
    std::string_view text;
  } commands[] = {{8,
                   "<R>"
                   "\xfa"
                   "ead the Current ZoRpY oNE"},
                  {10,
                   "<W>"
                   "\xfa"
                   "rite a New ZoRpY oNE"},
                  {12,
                   "<Q>"
                   "\xfa"
                   "uit to the BBS"},
                  {14,
                   "<L>"
                   "\xfa"
                   "ogOff"}};
  for (const Command& command : commands) {
    // The extra cell is the dot in front of the text. For <L> the text has 9 characters, so the
    // count is 10: five cells for dot, bracket, key, bracket and dot, then five of colour 3 for
    // "ogOff".
    int count = static_cast<int>(command.text.size()) + 1;
    EXPECT_EQ(Text(25, command.row, count), kDot + std::string(command.text)) << command.row;
    EXPECT_EQ(Row(command.row).find_first_not_of(' '), 24u);
    std::vector<uint8_t> colours = {13, 15, 11, 15, 13};
    colours.insert(colours.end(), static_cast<size_t>(count - 5), 3);
    EXPECT_EQ(Attrs(25, command.row, count), colours) << command.row;
  }
  // Row 19 stays empty and the cursor waits on row 20, where the menu loop goes on writing.
  EXPECT_EQ(io.screen.CursorRow(), 20);
  EXPECT_EQ(io.screen.attribute, 7);  // reset after the last frame
}

TEST_F(MenuTest, ThePlainMenuHasTheSameTextsWithoutCodes) {
  Show(kPlain);
  EXPECT_TRUE(host.line.sent.starts_with("\f\r\n\r\n"));
  EXPECT_EQ(host.line.sent.find('\x1b'), std::string::npos);
  // RowText gives all 80 columns, so expected rows are filled up with spaces. The text must not be
  // longer than 80, or the negative count would turn into a huge size.
  auto padded = [](std::string text) {
    return text + Times(80 - static_cast<int>(text.size()), ' ');
  };
  std::string frame = Times(21, ' ') + kDot + Times(2, 196) + Times(28, 205) + Times(2, 196) + kDot;
  std::string title = Times(23, ' ') + std::string(kTitle);
  // The heading is on row 3 here, not 4, because the plain menu sends no line of codes ahead of
  // it; the rows below are one higher too.
  EXPECT_EQ(Row(3),
            padded(Times(21, ' ') + kDot + Times(2, 196) + Times(7, 205) + "ZoRpY" + Times(1, 196) +
                   "/*/" + Times(1, 196) + "oNEs" + Times(7, 205) + Times(2, 196) + kDot));
  for (int row : {4, 16}) EXPECT_EQ(Row(row), padded(title)) << row;
  for (int row : {5, 15, 17}) EXPECT_EQ(Row(row), padded(frame)) << row;
  for (int row : {1, 2, 6, 8, 10, 12, 14, 18}) EXPECT_EQ(Row(row), Times(80, ' ')) << row;
  EXPECT_EQ(Row(7), padded(Times(23, ' ') + kDot + "<R>" + kDot + "ead the Current ZoRpY oNE"));
  EXPECT_EQ(Row(9), padded(Times(23, ' ') + kDot + "<W>" + kDot + "rite a New ZoRpY oNE"));
  EXPECT_EQ(Row(11), padded(Times(23, ' ') + kDot + "<Q>" + kDot + "uit to the BBS"));
  EXPECT_EQ(Row(13), padded(Times(23, ' ') + kDot + "<L>" + kDot + "ogOff"));
  EXPECT_EQ(io.screen.CursorRow(), 19);
}

}  // namespace
}  // namespace zorpy
