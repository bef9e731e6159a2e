/*
 * Checks that a full state and an empty one survive the trip through text, and that unreadable
 * lines neither stop the parse nor disturb what good lines set.
 */
#include "tool/ibol_state.h"

#include <gtest/gtest.h>

namespace zorpy {
namespace {

TEST(IbolStateTest, WritesItsLinesAndReadsThemBack) {
  IbolState state;
  state.area = "/var/spool/ftn/msg/fsx dat";
  state.read_number = 212;
  state.read_identity = "21:3/110 5e1f0a3c";
  state.sent = 0x6592fa10;
  std::string bytes = IbolStateBytes(state);
  EXPECT_EQ(bytes,
            "area /var/spool/ftn/msg/fsx dat\r\n"
            "read 212 21:3/110 5e1f0a3c\r\n"
            "sent 6592fa10\r\n");
  IbolState back = ParseIbolState(bytes);
  EXPECT_EQ(back.area, state.area);
  EXPECT_EQ(back.read_number, 212u);
  EXPECT_EQ(back.read_identity, state.read_identity);
  EXPECT_EQ(back.sent, state.sent);

  EXPECT_EQ(IbolStateBytes(IbolState()), "");
  IbolState none = ParseIbolState("");
  EXPECT_EQ(none.read_number, 0u);
  EXPECT_EQ(none.sent, std::nullopt);
}

TEST(IbolStateTest, LinesItCannotReadArePassedOver) {
  // The first read line has no number and the second no identity. "-0000001" has the required
  // eight characters, so it is from_chars that refuses it: it takes no minus sign for an unsigned
  // type.
  IbolState state = ParseIbolState(
      "# by hand\nread x 1:2/3 4\nread 7\nsent 12\nsent zzzzzzzz\nsent -0000001\nwhat ever\n"
      "\x1b[2J\r\nread 9 21:1/5 00000001\nsent 0000002A\n");
  EXPECT_EQ(state.read_number, 9u);
  EXPECT_EQ(state.read_identity, "21:1/5 00000001");
  EXPECT_EQ(state.sent, 0x2au);
}

}  // namespace
}  // namespace zorpy
