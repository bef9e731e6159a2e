// `make install` staged under DESTDIR with a PREFIX of its own: the files
// where the manual page says they go, the installed pair running a visit,
// the pages rendered by man. The Debian
// package of `make package` holds the same files and runs the same visit,
// and a build without the tests looks for none of their packages.
#include <stdlib.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>

#include "testing/test_caller.h"
#include "testing/test_door_process.h"
#include "testing/test_temp_dir.h"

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

// The regular files under `root`, as paths relative to it.
std::set<std::string> FilesUnder(const fs::path& root) {
  std::set<std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root))
    if (entry.is_regular_file()) files.insert(fs::relative(entry.path(), root).string());
  return files;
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
  // The tool beside the launcher reads the same wall.
  std::string said;
  ASSERT_EQ(RunProgram((launcher.parent_path() / "zorpy-wall").string(),
                       {"-d", root.path() + "/wall", "log", "-n", "100"}, &said),
            0)
      << said;
  EXPECT_NE(said.find("Fired Up by Jane Doe"), std::string::npos) << said;
}

// The door's files where the manual page says they go under `prefix`, and
// a visit through the launcher there.
void ExpectTheDoorInstalled(const fs::path& prefix) {
  EXPECT_TRUE(Executable(prefix / "bin/zorpy"));
  EXPECT_TRUE(Executable(prefix / "bin/zorpy-node"));
  EXPECT_TRUE(Executable(prefix / "bin/zorpy-wall"));
  EXPECT_EQ(FileBytes(prefix / "share/man/man6/zorpy.6"), FileBytes(Source("doc/zorpy.6")));
  EXPECT_EQ(FileBytes(prefix / "share/man/man6/zorpy-wall.6"), FileBytes(Source("doc/zorpy-wall.6")));
  EXPECT_EQ(FileBytes(prefix / "share/man/man6/zorpy-node.6"), FileBytes(Source("doc/zorpy-node.6")));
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
                                "EXIT STATUS", "DORINFO1.DEF", "ZORPY1.LCK", "zorpy-wall(6)"})
    EXPECT_NE(page.find(part), std::string::npos) << part << " in\n" << page;

  ASSERT_EQ(RunProgram(man, {"--warnings", "-l", installed("share/man/man6/zorpy-wall.6").string()},
                       &page, {"MANWIDTH=80", "MANPAGER=cat", "PAGER=cat"}),
            0)
      << page;
  EXPECT_EQ(page.find("warning"), std::string::npos) << page;
  for (std::string_view part : {"ZORPY-WALL(6)", "--anonymous", "EXIT STATUS", "zorpy(6)"})
    EXPECT_NE(page.find(part), std::string::npos) << part << " in\n" << page;

  ASSERT_EQ(RunProgram(man, {"--warnings", "-l", installed("share/man/man6/zorpy-node.6").string()},
                       &page, {"MANWIDTH=80", "MANPAGER=cat", "PAGER=cat"}),
            0)
      << page;
  EXPECT_EQ(page.find("warning"), std::string::npos) << page;
  for (std::string_view part : {"ZORPY-NODE(6)", "DOOR32.SYS", "ZORPY1.DEF", "EXIT STATUS"})
    EXPECT_NE(page.find(part), std::string::npos) << part << " in\n" << page;
}

// `make package` on this build, as a sysop on Debian would install it:
// every file of `make install` under /usr, the Depends of the shared
// libraries the door links, and the unpacked pair running a visit.
TEST(PackageTest, MakePackageHoldsTheInstalledFilesAndRunsFromWhereItIsUnpacked) {
  for (std::string_view tool : {"dpkg", "dpkg-deb", "dpkg-shlibdeps"})
    if (Which(tool).empty())
      GTEST_SKIP() << tool << " is missing (Debian packages dpkg, dpkg-dev): no package made";
  std::string said;
  ASSERT_EQ(RunProgram(Which("dpkg"), {"--print-architecture"}, &said), 0) << said;
  std::string architecture = said.substr(0, said.find('\n'));
  TempDir packages;
  ASSERT_EQ(RunMake({"package", "PACKAGES=" + packages.path()}, &said), 0) << said;
  std::string package = packages.path() + "/zorpy_" + ZORPY_VERSION + "_" + architecture + ".deb";
  ASSERT_TRUE(fs::is_regular_file(package)) << said;

  ASSERT_EQ(
      RunProgram(Which("dpkg-deb"),
                 {"--field", package, "Package", "Version", "Architecture", "Depends"}, &said),
      0)
      << said;
  for (std::string field :
       {std::string("Package: zorpy\n"), "Version: " + std::string(ZORPY_VERSION) + "\n",
        "Architecture: " + architecture + "\n"})
    EXPECT_NE(said.find(field), std::string::npos) << field << " in\n" << said;
  for (std::string_view library : {"libc6", "libstdc++6", "libncursesw6"})
    EXPECT_NE(said.find(library), std::string::npos) << library << " in\n" << said;

  ASSERT_EQ(RunProgram(Which("dpkg-deb"), {"--contents", package}, &said), 0) << said;
  std::istringstream listing(said);
  std::set<std::string> listed;
  for (std::string line; std::getline(listing, line);) {
    std::string path = line.substr(line.rfind(' ') + 1);
    EXPECT_TRUE(path.starts_with("./usr/")) << line;
    if (!line.starts_with("d")) listed.insert(fs::relative(path, "./usr").string());
  }
  TempDir stage;
  ASSERT_EQ(RunProgram(ZORPY_CMAKE, {"--install", ZORPY_BUILD_DIR, "--prefix", "/usr"}, &said,
                       {"DESTDIR=" + stage.path()}),
            0)
      << said;
  std::set<std::string> installed = FilesUnder(stage.path() + "/usr");
  EXPECT_EQ(listed, installed);

  TempDir root;
  ASSERT_EQ(RunProgram(Which("dpkg"), {"--extract", package, root.path()}, &said), 0) << said;
  EXPECT_EQ(FilesUnder(root.path() + "/usr"), installed);
  ExpectTheDoorInstalled(root.path() + "/usr");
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

}  // namespace
}  // namespace zorpy
