// `make install` staged under DESTDIR with a PREFIX of its own: the files
// where the manual page says they go, the installed pair running a visit,
// the page rendered by man, and the launcher clean by shellcheck. A build
// without the tests looks for none of their packages.
#include <stdlib.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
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

// Runs make with `arguments` on this build, as the sysop would from the
// source tree; what it said goes to `said`.
std::optional<int> RunMake(std::vector<std::string> arguments, std::string* said) {
  std::string make = Which("make");
  if (make.empty()) {
    *said = "make is missing";
    return std::nullopt;
  }
  arguments.push_back("BUILD=" + std::string(ZORPY_BUILD_DIR));
  // Run from make test, the inner make must not take itself for a part of it.
  return RunProgram(make, arguments, said, {"MAKEFLAGS=", "MFLAGS=", "MAKELEVEL="});
}

// The installed launcher, given a wall and a node with a drop file of
// another name, finds the installed door beside it and runs a visit there.
void ExpectALauncherVisit(const fs::path& launcher) {
  TempDir root;
  fs::create_directory(root.path() + "/wall");
  fs::create_directory(root.path() + "/node 4");
  root.Write("node 4/DORINFO4.DEF", DropFile());
  {
    DoorProcess door(launcher.string(), root.path(), {"wall", "node 4/DORINFO4.DEF"});
    ASSERT_TRUE(door.ReadUntil("\x1b[6n", kTimeoutMs)) << door.received();
    door.HangUp();
    EXPECT_EQ(door.WaitForExit(kTimeoutMs), 0);
  }
  EXPECT_NE(root.Read("wall/ZORPY1.LOG").find("Fired Up by Jane Doe"), std::string::npos);
}

// The door's files where the manual page says they go under `prefix`, and
// a visit through the launcher there.
void ExpectTheDoorInstalled(const fs::path& prefix) {
  EXPECT_TRUE(Executable(prefix / "bin/zorpy"));
  EXPECT_TRUE(Executable(prefix / "bin/zorpy-node"));
  EXPECT_EQ(FileBytes(prefix / "bin/zorpy-node"), FileBytes(Source("scripts/zorpy-node")));
  EXPECT_EQ(FileBytes(prefix / "share/man/man6/zorpy.6"), FileBytes(Source("doc/zorpy.6")));
  EXPECT_EQ(FileBytes(prefix / "share/doc/zorpy/README.md"), FileBytes(Source("README.md")));
  EXPECT_TRUE(fs::exists(prefix / "share/doc/zorpy/doc/title.png"))
      << "the README's pictures beside it";
  ExpectALauncherVisit(prefix / "bin/zorpy-node");
}

// One install, as a sysop makes it, and everything checked on it.
TEST(InstallTest, MakeInstallLaysOutFilesThatRunAndAPageThatRenders) {
  TempDir stage;
  auto installed = [&](std::string_view path) {
    return fs::path(stage.path() + std::string(kPrefix)) / path;
  };
  std::string said;
  ASSERT_EQ(
      RunMake({"install", "DESTDIR=" + stage.path(), "PREFIX=" + std::string(kPrefix)}, &said), 0)
      << said;

  ExpectTheDoorInstalled(installed(""));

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
                                "EXIT STATUS", "DORINFO1.DEF", "ZORPY1.LCK"})
    EXPECT_NE(page.find(part), std::string::npos) << part << " in\n" << page;
}

// Configured without the tests, the build looks for neither GoogleTest nor
// libvterm: nothing of them is left in the cache, where they are installed
// as where they are hidden from it (with pkg-config, which the curses
// lookup may use but needs not), and no test is listed.
TEST(InstallTest, ABuildWithoutTheTestsLooksForNoneOfTheirPackages) {
  const std::vector<std::string> kHidden = {"-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON",
                                            "-DCMAKE_DISABLE_FIND_PACKAGE_PkgConfig=ON"};
  for (const std::vector<std::string>& hidden : {std::vector<std::string>{}, kHidden}) {
    SCOPED_TRACE(hidden.empty() ? "nothing hidden" : "test packages hidden");
    TempDir build;
    std::vector<std::string> arguments = hidden;
    for (std::string argument : {"-DBUILD_TESTING=OFF", "-DCMAKE_CXX_COMPILER=" ZORPY_CXX_COMPILER,
                                 "-S", ZORPY_SOURCE_DIR, "-B"})
      arguments.push_back(argument);
    arguments.push_back(build.path());
    std::string said;
    ASSERT_EQ(RunProgram(ZORPY_CMAKE, arguments, &said), 0) << said;
    std::istringstream cache(build.Read("CMakeCache.txt"));
    for (std::string entry; std::getline(cache, entry);) {
      if (entry.starts_with("//") || entry.starts_with("CMAKE_DISABLE_FIND_PACKAGE_")) continue;
      std::string lower = entry;
      std::transform(lower.begin(), lower.end(), lower.begin(),
                     [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
      for (std::string_view package : {"gtest", "gmock", "vterm"})
        EXPECT_EQ(lower.find(package), std::string::npos) << entry;
    }
    EXPECT_EQ(build.Read("CTestTestfile.cmake").find("zorpy_tests"), std::string::npos);
    EXPECT_NE(build.Read("Makefile").find("zorpy_host"), std::string::npos)
        << "the door's own targets are there";
  }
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
