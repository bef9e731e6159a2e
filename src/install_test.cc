// `make install` staged under DESTDIR with a PREFIX of its own: the files
// where the manual page says they go, the installed pair running a visit,
// the pages rendered by man, and `make uninstall` taking it all away again.
// The Debian package of `make package`
// holds the same files, runs the same visit and passes lintian. A build
// configured as `make demo`, `make install` and `make package` configure it
// looks for none of the tests' packages, and `make test` names them when they
// are missing.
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

// Runs make with `arguments` on the build directory `build` (this one by
// default), as the sysop would from the source tree; what it said goes to
// `said`.
std::optional<int> RunMake(std::vector<std::string> arguments, std::string* said,
                           const std::string& build = ZORPY_BUILD_DIR) {
  std::string make = Which("make");
  if (make.empty()) {
    *said = "make is missing";
    return std::nullopt;
  }
  arguments.push_back("BUILD=" + build);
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

// Everything under `root`, directories too, as paths relative to it.
std::set<std::string> EntriesUnder(const fs::path& root) {
  std::set<std::string> entries;
  for (const auto& entry : fs::recursive_directory_iterator(root))
    entries.insert(fs::relative(entry.path(), root).string());
  return entries;
}

// The bytes of a gzip-compressed file, read back by gzip itself.
std::string Gunzipped(const fs::path& path) {
  std::string said;
  if (RunProgram(Which("gzip"), {"-dc", path.string()}, &said) != 0) return "(not gzip: " + said + ")";
  return said;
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
  // The pages compressed, as Debian keeps them, and man reads them so.
  EXPECT_EQ(Gunzipped(prefix / "share/man/man6/zorpy.6.gz"), FileBytes(Source("doc/zorpy.6")));
  EXPECT_EQ(Gunzipped(prefix / "share/man/man6/zorpy-wall.6.gz"),
            FileBytes(Source("doc/zorpy-wall.6")));
  EXPECT_EQ(Gunzipped(prefix / "share/man/man6/zorpy-node.6.gz"),
            FileBytes(Source("doc/zorpy-node.6")));
  const fs::path doc = prefix / "share/doc/zorpy";
  EXPECT_EQ(FileBytes(doc / "README.md"), FileBytes(Source("README.md")));
  EXPECT_TRUE(fs::exists(doc / "pictures/title.png")) << "the README's pictures beside it";
  EXPECT_EQ(Gunzipped(doc / "changelog.gz"), FileBytes(Source("doc/changelog")));
  // The licence's terms in the copyright file, under its holders.
  std::string licence = FileBytes(Source("LICENSE")), copyright = FileBytes(doc / "copyright");
  EXPECT_NE(copyright.find("Copyright: 2026 the ZoRpY/*/oNE developers\nLicense: Expat\n"),
            std::string::npos)
      << copyright;
  for (std::string_view words : {"Permission is hereby granted, free of charge",
                                 "IN NO EVENT SHALL THE\n AUTHORS OR COPYRIGHT HOLDERS"})
    EXPECT_NE(copyright.find(words), std::string::npos) << words << " in\n" << copyright;
  ExpectALauncherVisit(prefix / "bin/zorpy-node");
}

// The installed page `page` as man renders it, 80 columns wide; empty with
// a failure when man fails or warns.
std::string RenderedPage(const std::string& man, const fs::path& page) {
  std::string rendered;
  EXPECT_EQ(RunProgram(man, {"--warnings", "-l", page.string()}, &rendered,
                       {"MANWIDTH=80", "MANPAGER=cat", "PAGER=cat"}),
            0)
      << rendered;
  EXPECT_EQ(rendered.find("warning"), std::string::npos) << rendered;
  return rendered;
}

// One install, as a sysop makes it, everything checked on it, and the
// uninstall that takes away all it put in place and nothing else: here a
// script of the sysop's own in bin stays, with the directories above it.
TEST(InstallTest, MakeInstallLaysOutFilesThatRunAndMakeUninstallTakesThemAway) {
  TempDir stage;
  auto installed = [&](std::string_view path) {
    return fs::path(stage.path() + std::string(kPrefix)) / path;
  };
  const std::string kSysopsOwn = std::string(kPrefix).substr(1) + "/bin/board-backup";
  fs::create_directories(installed("bin"));
  stage.Write(kSysopsOwn, "#!/bin/sh\n");
  TempDir records;
  const std::string record = "INSTALL_RECORD=" + records.path() + "/installed";
  std::string said;
  ASSERT_EQ(RunMake({"install", "DESTDIR=" + stage.path(), "PREFIX=" + std::string(kPrefix),
                     record},
                    &said),
            0)
      << said;

  ExpectTheDoorInstalled(installed(""));

  std::string man = Which("man");
  if (!man.empty()) {
    std::string page = RenderedPage(man, installed("share/man/man6/zorpy.6.gz"));
    for (std::string_view part : {"ZORPY(6)", "zorpy-node WALL_DIR DROP_FILE", "ZORPY_CONSOLE",
                                  "EXIT STATUS", "DORINFO1.DEF", "ZORPY1.LCK", "zorpy-wall(6)"})
      EXPECT_NE(page.find(part), std::string::npos) << part << " in\n" << page;
    page = RenderedPage(man, installed("share/man/man6/zorpy-wall.6.gz"));
    for (std::string_view part : {"ZORPY-WALL(6)", "--anonymous", "EXIT STATUS", "zorpy(6)"})
      EXPECT_NE(page.find(part), std::string::npos) << part << " in\n" << page;
    page = RenderedPage(man, installed("share/man/man6/zorpy-node.6.gz"));
    for (std::string_view part : {"ZORPY-NODE(6)", "DOOR32.SYS", "ZORPY1.DEF", "EXIT STATUS"})
      EXPECT_NE(page.find(part), std::string::npos) << part << " in\n" << page;
  }

  ASSERT_EQ(RunMake({"uninstall", record}, &said), 0) << said;
  std::set<std::string> left = {kSysopsOwn};
  for (fs::path above = fs::path(kSysopsOwn).parent_path(); !above.empty();
       above = above.parent_path())
    left.insert(above.string());
  EXPECT_EQ(EntriesUnder(stage.path()), left) << said;
  EXPECT_FALSE(fs::exists(records.path() + "/installed")) << "the record goes with the files";
  if (man.empty())
    GTEST_SKIP() << "man is missing (Debian package man-db): the pages are installed, not rendered";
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
  // ncursesw is loaded by the door, not linked, and named all the same.
  for (std::string_view library : {"libc6", "libncursesw6", "libtinfo6"})
    EXPECT_NE(said.find(library), std::string::npos) << library << " in\n" << said;
#if ZORPY_CXX_RUNTIME_LINKED_IN
  EXPECT_EQ(said.find("libstdc++"), std::string::npos) << "the C++ run-time is linked in:\n"
                                                       << said;
#endif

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

  // Debian's own check of packages: no error and no warning.
  std::string lintian = Which("lintian");
  if (lintian.empty()) GTEST_SKIP() << "lintian is missing: the package is not checked by it";
  EXPECT_EQ(RunProgram(lintian, {"--fail-on", "error,warning", package}, &said), 0) << said;
  std::istringstream tags(said);
  for (std::string tag; std::getline(tags, tag);)
    EXPECT_FALSE(tag.starts_with("E: ") || tag.starts_with("W: ")) << tag;
}

// Configured as `make demo`, `make install` and `make package` configure a
// new build directory, the build looks for neither GoogleTest nor libvterm:
// nothing of them is left in the cache, where they are installed as where
// they are hidden from it (with pkg-config, which the curses lookup may use
// but needs not), and no test is listed.
const std::string kTestPackagesHidden =
    "CMAKE_FLAGS=-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_PkgConfig=ON";
const std::string kCompiler = "-DCMAKE_CXX_COMPILER=" ZORPY_CXX_COMPILER;

TEST(InstallTest, TheDoorsOwnBuildLooksForNoneOfTheTestsPackages) {
  for (const std::string& flags : {"CMAKE_FLAGS=" + kCompiler, kTestPackagesHidden + " " + kCompiler}) {
    SCOPED_TRACE(flags);
    TempDir build;
    std::string said;
    ASSERT_EQ(RunMake({"configure", flags}, &said, build.path()), 0) << said;
    std::istringstream cache(build.Read("CMakeCache.txt"));
    for (std::string entry; std::getline(cache, entry);) {
      if (entry.starts_with("//") || entry.starts_with("CMAKE_DISABLE_FIND_PACKAGE_") ||
          entry.starts_with("CMAKE_FLAGS"))
        continue;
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

// Without the tests' packages `make test` stops at once, naming them and the
// way to build the door without them.
TEST(InstallTest, MakeTestNamesTheTestsPackagesThatAreMissing) {
  TempDir build;
  std::string said;
  EXPECT_NE(RunMake({"test", kTestPackagesHidden + " " + kCompiler}, &said, build.path()), 0);
  // As one line: CMake wraps its messages.
  std::string line;
  std::istringstream words(said);
  for (std::string word; words >> word;) line += word + " ";
  EXPECT_NE(line.find("not installed: libgtest-dev libgmock-dev pkg-config. "), std::string::npos)
      << said;
  EXPECT_NE(line.find("-DBUILD_TESTING=OFF"), std::string::npos) << said;
  EXPECT_FALSE(build.Exists("zorpy")) << "nothing is built";
}

}  // namespace
}  // namespace zorpy
