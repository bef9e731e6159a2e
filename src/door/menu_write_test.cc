// The menu's W through a whole local visit, from the menu to the saved files
// and the log.
#include <gtest/gtest.h>

#include "door/door.h"
#include "testing/fake_host.h"

namespace zorpy {
namespace {

TEST(MenuWriteTest, WRunsTheComposerThroughToTheSave) {
  FakeHost host;
  host.dir.Write("DORINFO1.DEF",
                 "THE DEMO BOARD\r\nJOHN\r\nSYSOP\r\nCOM1\r\n0\r\n0\r\nJANE\r\n"
                 "DOE\r\nSPRINGFIELD\r\n1\r\n100\r\n60\r\n");
  // One key for whatever waits before the menu, then W at the menu; keys
  // spaced out so that no prompt's purge can take them.
  host.console.TypeAt(10'000, " ");
  host.console.TypeAt(20'000, "w");
  // The spare key after Q is for a closing screen that may wait for one.
  host.console.TypeAt(30'000, "14\rOn the wall\ryyyQ ");
  host.console.EndKeys();
  EXPECT_EQ(RunDoor(host.env()), 0);

  const std::string anonymous = "An \"Anonymous\" ZoRpY Person";
  EXPECT_EQ(host.dir.Read("ZORPY1.DAT"),
            anonymous + " Wrote This ZoRpY/*/oNE \bliNEr..\r\n\r\n" +
                std::string(35, ' ') + "On the wall\r\n");
  std::string log = host.dir.Read("ZORPY1.LOG");
  size_t start = log.find("Fired Up by Jane Doe");
  size_t saved = log.find(
      "21:15 - Jane Doe Chose to Remain \"Anonymous\".\r\n"
      "21:15 - " +
      anonymous + " has Written a New ZoRpY/*/oNE \bliNEr..\r\n" +
      std::string(35, ' ') + "On the wall\r\n");
  EXPECT_NE(start, std::string::npos);
  EXPECT_NE(saved, std::string::npos) << log;
  EXPECT_LT(start, saved);
}

}  // namespace
}  // namespace zorpy
