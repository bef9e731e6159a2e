#include "tool/ibol_state.h"

#include <gtest/gtest.h>

namespace zorpy {
namespace {

TEST(IbolStateTest, WritesItsLinesAndReadsThemBack) {
  IbolState state;
  state.area = "/var/spool/ftn/msg/fsx dat";
  state.read_number = 212;
  state.read_identity = "21:3/110 5e1f0a3c";
  state.sent = "21:1/100 6592fa10";
  state.serial = 0x6592fa11;
  std::string bytes = IbolStateBytes(state);
  EXPECT_EQ(bytes,
            "area /var/spool/ftn/msg/fsx dat\r\n"
            "read 212 21:3/110 5e1f0a3c\r\n"
            "sent 21:1/100 6592fa10\r\n"
            "serial 6592fa11\r\n");
  IbolState back = ParseIbolState(bytes);
  EXPECT_EQ(back.area, state.area);
  EXPECT_EQ(back.read_number, 212u);
  EXPECT_EQ(back.read_identity, state.read_identity);
  EXPECT_EQ(back.sent, state.sent);
  EXPECT_EQ(back.serial, state.serial);

  EXPECT_EQ(IbolStateBytes(IbolState()), "");
  IbolState none = ParseIbolState("");
  EXPECT_EQ(none.read_number, 0u);
  EXPECT_EQ(none.serial, std::nullopt);
}

TEST(IbolStateTest, LinesItCannotReadArePassedOver) {
  IbolState state = ParseIbolState(
      "# by hand\nread x 1:2/3 4\nread 7\nserial 12\nserial zzzzzzzz\nwhat ever\n"
      "\x1b[2J\r\nread 9 21:1/5 00000001\nserial 0000002A\n");
  EXPECT_EQ(state.read_number, 9u);
  EXPECT_EQ(state.read_identity, "21:1/5 00000001");
  EXPECT_EQ(state.serial, 0x2au);
}

TEST(IbolStateTest, TheFirstSerialIsTheSecondsSince1970) {
  EXPECT_EQ(FirstSerial({1970, 1, 1, 0, 0, 0}), 0u);
  EXPECT_EQ(FirstSerial({2026, 12, 26, 10, 0, 0}), 1798279200u);
  EXPECT_EQ(FirstSerial({2000, 3, 1, 0, 0, 1}), 951868801u);
}

}  // namespace
}  // namespace zorpy
