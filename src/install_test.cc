// `make install` staged under DESTDIR with a PREFIX of its own: the files
// where the manual page says they go, the installed pair running a visit,
// the page rendered by man, and the launcher clean by shellcheck.
#include <stdlib.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "host/test_door_process.h"
#include "host/test_temp_dir.h"
#include "test_caller.h"

namespace zorpy {
namespace {

namespace fs = std::filesystem;

constexpr int kTimeoutMs = 60000;
constexpr std::string_view kPrefix = "/opt/zorpy door";

// The program's path as the shell would find it on PATH; empty when missing.
std::string Which(std::string_view name) {
  const char* path = getenv("PATH");
  std::istringstream directories(path ? path : "/usr/bin:/bin");
  for (std::string directory; std::getline(directories, directory, ':');) {
    std::string candidate = (directory.empty() ? "." : directory) + "/" + std::string(name);
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return "";
}

std::string FileBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

bool Executable(const fs::path& path) {
  std::error_code error;
  return fs::is_regular_file(path, error) && access(path.c_str(), X_OK) == 0;
}

// Runs `program` with `arguments`, its standard output and error on the
// line; the exit code, or nullopt on a timeout.
std::optional<int> RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                              std::string* output, std::vector<std::string> environment = {}) {
  DoorOptions options;
  options.errors_on_line = true;
  options.environment = std::move(environment);
  DoorProcess process(program, ZORPY_SOURCE_DIR, arguments, options);
  std::optional<int> code = process.WaitForExit(kTimeoutMs);
  *output = process.received();
  return code;
}

fs::path Source(std::string_view path) { return fs::path(ZORPY_SOURCE_DIR) / path; }

// One install, as a sysop makes it, and everything checked on it.
TEST(InstallTest, MakeInstallLaysOutFilesThatRunAndAPageThatRenders) {
  TempDir stage;
  auto installed = [&](std::string_view path) {
    return fs::path(stage.path() + std::string(kPrefix)) / path;
  };
  std::string make = Which("make");
  ASSERT_FALSE(make.empty()) << "make is missing";
  std::string said;
  // Run from make test, the inner make must not take itself for a part of it.
  ASSERT_EQ(RunProgram(make,
                       {"install", "BUILD=" + std::string(ZORPY_BUILD_DIR),
                        "DESTDIR=" + stage.path(), "PREFIX=" + std::string(kPrefix)},
                       &said, {"MAKEFLAGS=", "MFLAGS=", "MAKELEVEL="}),
            0)
      << said;

  EXPECT_TRUE(Executable(installed("bin/zorpy")));
  EXPECT_TRUE(Executable(installed("bin/zorpy-node")));
  EXPECT_TRUE(Executable(installed("bin/zorpy-wall")));
  EXPECT_EQ(FileBytes(installed("bin/zorpy-node")), FileBytes(Source("scripts/zorpy-node")));
  EXPECT_EQ(FileBytes(installed("share/man/man6/zorpy.6")), FileBytes(Source("doc/zorpy.6")));
  EXPECT_EQ(FileBytes(installed("share/man/man6/zorpy-wall.6")),
            FileBytes(Source("doc/zorpy-wall.6")));
  EXPECT_EQ(FileBytes(installed("share/doc/zorpy/README.md")), FileBytes(Source("README.md")));
  EXPECT_TRUE(fs::exists(installed("share/doc/zorpy/doc/title.png")))
      << "the README's pictures beside it";

  // The installed launcher finds the installed door beside it.
  TempDir root;
  fs::create_directory(root.path() + "/wall");
  fs::create_directory(root.path() + "/node 4");
  root.Write("node 4/DORINFO4.DEF", DropFile());
  {
    DoorProcess door(installed("bin/zorpy-node").string(), root.path(),
                     {"wall", "node 4/DORINFO4.DEF"});
    ASSERT_TRUE(door.ReadUntil("\x1b[6n", kTimeoutMs));
    door.HangUp();
    EXPECT_EQ(door.WaitForExit(kTimeoutMs), 0);
  }
  EXPECT_NE(root.Read("wall/ZORPY1.LOG").find("Fired Up by Jane Doe"), std::string::npos);
  // The installed tool reads the same wall.
  ASSERT_EQ(RunProgram(installed("bin/zorpy-wall").string(),
                       {"-d", root.path() + "/wall", "log", "-n", "100"}, &said),
            0)
      << said;
  EXPECT_NE(said.find("Fired Up by Jane Doe"), std::string::npos) << said;

  std::string man = Which("man");
  if (man.empty())
    GTEST_SKIP() << "man is missing (Debian package man-db): the page is installed, not rendered";
  std::string page;
  ASSERT_EQ(RunProgram(man, {"--warnings", "-l", installed("share/man/man6/zorpy.6").string()},
                       &page, {"MANWIDTH=80", "MANPAGER=cat", "PAGER=cat"}),
            0)
      << page;
  EXPECT_EQ(page.find("warning"), std::string::npos) << page;
  for (std::string_view part : {"ZORPY(6)", "zorpy-node WALL_DIR DROP_FILE", "ZORPY_CONSOLE",
                                "EXIT STATUS", "DORINFO1.DEF", "ZORPY1.LCK", "zorpy-wall(6)"})
    EXPECT_NE(page.find(part), std::string::npos) << part << " in\n" << page;

  ASSERT_EQ(RunProgram(man, {"--warnings", "-l", installed("share/man/man6/zorpy-wall.6").string()},
                       &page, {"MANWIDTH=80", "MANPAGER=cat", "PAGER=cat"}),
            0)
      << page;
  EXPECT_EQ(page.find("warning"), std::string::npos) << page;
  for (std::string_view part : {"ZORPY-WALL(6)", "--anonymous", "EXIT STATUS", "zorpy(6)"})
    EXPECT_NE(page.find(part), std::string::npos) << part << " in\n" << page;
}

TEST(LauncherScriptTest, ShellcheckFindsNothing) {
  std::string shellcheck = Which("shellcheck");
  if (shellcheck.empty()) GTEST_SKIP() << "shellcheck is missing: the launcher not checked";
  std::string said;
  EXPECT_EQ(RunProgram(shellcheck, {"--shell=sh", "scripts/zorpy-node"}, &said), 0) << said;
  EXPECT_EQ(said, "");
}

}  // namespace
}  // namespace zorpy
