// The three programs asked --help and --version at a shell, as a sysop who
// has just installed them does: each answers on standard output in one
// form (the usage first, or its name and version), exits 0 and touches no
// file, the door too, which else takes the current directory for a node.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/test_caller.h"
#include "testing/test_door_process.h"
#include "testing/test_temp_dir.h"

namespace zorpy {
namespace {

TEST(ProgramsHelpTest, HelpAndVersionAnswerInOneFormAndTouchNoFile) {
  const struct {
    const char* binary;
    std::string name;
  } programs[] = {{ZORPY_BINARY, "zorpy"},
                  {ZORPY_WALL_BINARY, "zorpy-wall"},
                  {ZORPY_LAUNCHER, "zorpy-node"}};
  for (const auto& program : programs) {
    for (const std::string option : {"--help", "--version"}) {
      SCOPED_TRACE(program.name + " " + option);
      TempDir here;
      DoorOptions options;
      options.keep_errors = true;
      DoorProcess run(program.binary, here.path(), {option}, options);
      EXPECT_EQ(run.WaitForExit(kPromptTimeoutMs), 0) << run.Ending();
      const std::string& said = run.received();
      if (option == "--help") {
        EXPECT_TRUE(said.starts_with("usage: " + program.name + "\n") ||
                    said.starts_with("usage: " + program.name + " "))
            << said;
        EXPECT_NE(said.find("See " + program.name + "(6)."), std::string::npos) << said;
        EXPECT_TRUE(said.ends_with("  --help     show this and exit\n"
                                   "  --version  show the version and exit\n"))
            << said;
      } else {
        EXPECT_EQ(said, program.name + " " ZORPY_VERSION "\n");
      }
      EXPECT_EQ(run.errors(), "");
      EXPECT_EQ(here.List(), std::vector<std::string>{});
    }
  }
}

}  // namespace
}  // namespace zorpy
