/*
 * Checks that addresses survive reading and writing, that malformed ones are refused, and that the
 * message text helpers find the address in MSGIDs and origin lines and write it into the latter.
 */
#include "tool/ftn_address.h"

#include <gtest/gtest.h>

#include "tool/message_text.h"

namespace zorpy {
namespace {

TEST(FtnAddressTest, ReadsZoneNetNodeAndPointAndWritesThemBack) {
  EXPECT_EQ(ParseFtnAddress("21:1/100"), (FtnAddress{21, 1, 100, 0}));
  EXPECT_EQ(ParseFtnAddress("2:5020/1042.7"), (FtnAddress{2, 5020, 1042, 7}));
  EXPECT_EQ(ParseFtnAddress("32767:32767/32767.32767"), (FtnAddress{32767, 32767, 32767, 32767}));
  EXPECT_EQ(FtnAddressText({21, 1, 100, 0}), "21:1/100");
  EXPECT_EQ(FtnAddressText({2, 5020, 1042, 7}), "2:5020/1042.7");
  // Each of these breaks one rule, among them a missing part, zone 0, a sign, a blank at either
  // end, a domain still attached, a number over 32767 and swapped separators.
  for (const char* bad : {"", "21", "21:1", "21:1/", ":1/100", "0:1/100", "21:1/100.",
                          "21:1/100.5.6", "21:1/100@fsxnet", " 21:1/100", "21:1/100 ",
                          "21:-1/100", "21:1/+100", "32768:1/100", "21:1/99999999999",
                          "21:1/1x0", "21/1:100"}) {
    EXPECT_EQ(ParseFtnAddress(bad), std::nullopt) << "[" << bad << "]";
  }
}

TEST(FtnAddressTest, MsgidsAndOriginLinesNameTheirAddressWithOrWithoutADomain) {
  EXPECT_EQ(MsgidAddress("21:1/101 1a2b3c4d"), (FtnAddress{21, 1, 101, 0}));
  EXPECT_EQ(MsgidAddress("21:1/101.2@fsxnet 1a2b3c4d"), (FtnAddress{21, 1, 101, 2}));
  EXPECT_EQ(MsgidAddress("<abc@example> 1a2b3c4d"), std::nullopt);
  EXPECT_EQ(OriginAddress(" * Origin: The (Best) Board (21:1/101)"), (FtnAddress{21, 1, 101, 0}));
  EXPECT_EQ(OriginAddress(" * Origin: Board ( 21:3/110.1@fsxnet )"), (FtnAddress{21, 3, 110, 1}));
  EXPECT_EQ(OriginAddress(" * Origin: no address"), std::nullopt);
  // An address in brackets is not enough; the line must be an origin line.
  EXPECT_EQ(OriginAddress("Oneliner: (21:1/101)"), std::nullopt);

  EXPECT_EQ(OriginLine("My Board", {21, 1, 100, 0}), " * Origin: My Board (21:1/100)");
  // A name too long for the line gives way to the address, which must stay whole for a reader to
  // find it.
  std::string longest = OriginLine(std::string(200, 'x'), {21, 1, 100, 0});
  EXPECT_EQ(longest.size(), kMaxOriginLine);
  EXPECT_TRUE(longest.ends_with("x (21:1/100)")) << longest;
}

}  // namespace
}  // namespace zorpy
