/*
 * Checks which word lists run the door, which ask for help or the version, and which are refused,
 * then how the help text opens. The parser gets plain word lists, so no file or directory has to
 * exist.
 */
#include "launcher/arguments.h"

#include <gtest/gtest.h>

namespace zorpy {
namespace {

using Action = LauncherArguments::Action;

TEST(LauncherArgumentsTest, TwoWordsRunAndHelpOrVersionAloneAnswer) {
  LauncherArguments run = ParseLauncherArguments({"/var/lib/zorpy", "node1/DOOR32.SYS"});
  EXPECT_EQ(run.action, Action::kRun);
  EXPECT_EQ(run.wall, "/var/lib/zorpy");
  EXPECT_EQ(run.drop, "node1/DOOR32.SYS");
  EXPECT_EQ(ParseLauncherArguments({"--help"}).action, Action::kHelp);
  EXPECT_EQ(ParseLauncherArguments({"--version"}).action, Action::kVersion);
  // A wall directory that happens to be called --help is one.
  EXPECT_EQ(ParseLauncherArguments({"--help", "DORINFO1.DEF"}).action, Action::kRun);
  // One row for each way to miss: too few or too many words, an empty word in either place, and a
  // short option.
  const std::vector<std::string> wrong[] = {{},
                                            {"wall"},
                                            {"", "DORINFO1.DEF"},
                                            {"wall", ""},
                                            {"a", "b", "c"},
                                            {"-h"},
                                            {"--help", "x", "y"}};
  for (const auto& words : wrong)
    EXPECT_EQ(ParseLauncherArguments(words).action, Action::kWrong)
        << ::testing::PrintToString(words);
  // The newline is part of the check, so the usage text must fill the first line alone.
  EXPECT_TRUE(LauncherHelp().starts_with(std::string(kLauncherUsage) + "\n"));
}

}  // namespace
}  // namespace zorpy
