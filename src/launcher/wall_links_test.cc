/*
 * Checks both name rules on listings written out in the code, so no directory is needed.
 */
#include "launcher/wall_links.h"

#include <gtest/gtest.h>

namespace zorpy {
namespace {

TEST(WallLinksTest, TheDoorsFileIsTheWallsOfThatNameAsTheDoorFindsIt) {
  const std::vector<WallEntry> wall = {
      {"zorpy1.log", true}, {"ZORPY1.DAT", true}, {"zorpy1.dat", true}, {"Zorpy1.Ans", false}};
  EXPECT_EQ(WallFileFor("ZORPY1.DAT", wall), "ZORPY1.DAT") << "the exact name first";
  EXPECT_EQ(WallFileFor("ZORPY1.LOG", wall), "zorpy1.log") << "then one ignoring case";
  EXPECT_EQ(WallFileFor("ZORPY1.ANS", wall), "Zorpy1.Ans") << "a dangling link is the door's too";
  EXPECT_EQ(WallFileFor("ZORPY1.HIS", wall), "ZORPY1.HIS") << "else the name the door creates";
  // Capitals sort before small letters, so ZORPY1.log wins though it is listed second.
  EXPECT_EQ(WallFileFor("ZORPY1.LOG", {{"zorpy1.LOG", true}, {"ZORPY1.log", true}}), "ZORPY1.log")
      << "the first in sorted order";
}

TEST(WallLinksTest, TheWallsMenusAreItsZormenuFilesThatResolve) {
  // Each entry after the first two breaks one rule: ZORMENU.AVT does not resolve, ZORMENU has no
  // dot, ZORPY1.DAT is another name, and XZORMENU.ANS has the prefix one letter late.
  const std::vector<WallEntry> wall = {{"ZORMENU.ASC", true},  {"zormenu.ans", true},
                                       {"ZORMENU.AVT", false}, {"ZORMENU", true},
                                       {"ZORPY1.DAT", true},   {"XZORMENU.ANS", true}};
  EXPECT_EQ(WallMenus(wall), (std::vector<std::string>{"ZORMENU.ASC", "zormenu.ans"}));
}

}  // namespace
}  // namespace zorpy
