#include "host/posix_files.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "testing/test_temp_dir.h"

namespace zorpy {
namespace {

namespace fs = std::filesystem;

using Names = std::vector<std::string>;

// Reads the whole file `name` through `files`, or returns the errno.
std::string ReadAll(Files& files, std::string_view name, int* error) {
  int handle = -1;
  std::string bytes;
  *error = files.Open(name, OpenMode::kRead, &handle);
  if (*error) return bytes;
  char buffer[7];  // small, so that a read takes several calls
  size_t got = 0;
  while ((*error = files.Read(handle, buffer, sizeof buffer, &got)) == 0 && got)
    bytes.append(buffer, got);
  files.Close(handle);
  return bytes;
}

std::string ReadAll(Files& files, std::string_view name) {
  int error = 0;
  return ReadAll(files, name, &error);
}

// Opens `name`, writes `bytes` and closes it; the first errno on the way.
int WriteFile(Files& files, std::string_view name, OpenMode mode,
              std::string_view bytes) {
  int handle = -1;
  if (int error = files.Open(name, mode, &handle)) return error;
  int error = files.Write(handle, bytes);
  int closed = files.Close(handle);
  return error ? error : closed;
}

// Runs `body` in a forked child and returns what it returned, or -1 when
// the child did not end normally.
int InChild(const std::function<int()>& body) {
  pid_t pid = fork();
  if (pid == 0) _exit(body());
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
    return -1;
  return WEXITSTATUS(status);
}

TEST(PosixFilesTest, DosNamesAreFoundIgnoringCaseAndCreatedInCapitals) {
  TempDir dir;
  dir.Write("dorinfo1.def", "drop");
  dir.Write("ZORPY1.LOG", "exact");
  dir.Write("zorpy1.log", "other case");
  dir.Write("Zorpy1.Asc", "old screen");
  PosixFiles files(dir.path());

  EXPECT_EQ(ReadAll(files, "DORINFO1.DEF"), "drop");
  EXPECT_EQ(ReadAll(files, "ZORPY1.LOG"), "exact");  // exact match first
  EXPECT_EQ(ReadAll(files, "zorpy1.log"), "other case");

  EXPECT_EQ(WriteFile(files, "DORINFO1.DEF", OpenMode::kAppend, "+"), 0);
  EXPECT_EQ(WriteFile(files, "ZORPY1.ASC", OpenMode::kCreate, "new"), 0);
  EXPECT_EQ(WriteFile(files, "zorpy1.ans", OpenMode::kCreate, "ansi"), 0);
  EXPECT_EQ(WriteFile(files, "Zorpy1.Dat", OpenMode::kCreateAppend, "a"), 0);
  EXPECT_EQ(WriteFile(files, "ZORPY1.DAT", OpenMode::kCreateAppend, "b"), 0);
  EXPECT_EQ(dir.Read("dorinfo1.def"), "drop+");
  EXPECT_EQ(dir.Read("Zorpy1.Asc"), "new");
  EXPECT_EQ(dir.Read("ZORPY1.ANS"), "ansi");
  EXPECT_EQ(dir.Read("ZORPY1.DAT"), "ab");
  EXPECT_EQ(dir.List(), (Names{"ZORPY1.ANS", "ZORPY1.DAT", "ZORPY1.LOG",
                               "Zorpy1.Asc", "dorinfo1.def", "zorpy1.log"}));

  // A missing file is not made by reading or plain appending.
  int error = 0;
  ReadAll(files, "ZORMENU.ANS", &error);
  EXPECT_EQ(error, ENOENT);
  EXPECT_EQ(WriteFile(files, "ZORMENU.ASC", OpenMode::kAppend, "x"), ENOENT);
  EXPECT_EQ(dir.List().size(), 6u);

  // A path is used as it is.
  fs::create_directory(dir.path() + "/sub");
  dir.Write("sub/NAME.TXT", "in sub");
  EXPECT_EQ(ReadAll(files, "sub/NAME.TXT"), "in sub");
  ReadAll(files, "sub/name.txt", &error);
  EXPECT_EQ(error, ENOENT);
  EXPECT_EQ(WriteFile(files, "sub/new.txt", OpenMode::kCreate, "n"), 0);
  EXPECT_TRUE(dir.Exists("sub/new.txt"));
}

TEST(PosixFilesTest, LinesAppendedThroughTwoHandlesLandWholeAndInOrder) {
  TempDir dir;
  PosixFiles files(dir.path());
  int first = -1, second = -1;
  ASSERT_EQ(files.Open("ZORPY1.LOG", OpenMode::kCreateAppend, &first), 0);
  ASSERT_EQ(files.Open("ZORPY1.LOG", OpenMode::kCreateAppend, &second), 0);
  std::string expected;
  for (int i = 0; i < 20; ++i) {
    std::string a = "node 1 line " + std::to_string(i) + "\r\n";
    std::string b =
        "node 2 says " + std::string(static_cast<size_t>(i), '*') + "\r\n";
    ASSERT_EQ(files.Write(first, a), 0);
    ASSERT_EQ(files.Write(second, b), 0);
    expected += a + b;
  }
  int64_t size = 0;
  EXPECT_EQ(files.Size(first, &size), 0);
  EXPECT_EQ(size, static_cast<int64_t>(expected.size()));
  EXPECT_EQ(files.Close(first), 0);
  EXPECT_EQ(files.Close(second), 0);
  EXPECT_EQ(dir.Read("ZORPY1.LOG"), expected);
}

TEST(PosixFilesTest, LinksAreFollowedAndADanglingLinkGetsItsTarget) {
  TempDir dir;
  fs::create_directory(dir.path() + "/shared");
  fs::create_symlink("shared/WALL.LOG", dir.path() + "/ZORPY1.LOG");
  dir.Write("shared/MENU", "shared menu");
  fs::create_symlink("shared/MENU", dir.path() + "/zormenu.asc");
  PosixFiles files(dir.path());

  EXPECT_EQ(WriteFile(files, "ZORPY1.LOG", OpenMode::kCreateAppend, "one\r\n"),
            0);
  EXPECT_EQ(WriteFile(files, "ZORPY1.LOG", OpenMode::kAppend, "two\r\n"), 0);
  EXPECT_EQ(dir.Read("shared/WALL.LOG"), "one\r\ntwo\r\n");
  EXPECT_TRUE(fs::is_symlink(dir.path() + "/ZORPY1.LOG"));
  EXPECT_EQ(ReadAll(files, "ZORMENU.ASC"), "shared menu");
}

TEST(PosixFilesTest, ResolveFollowsAChainOfLinksToTheFinalTarget) {
  TempDir dir;
  fs::create_directory(dir.path() + "/sub");
  fs::create_directory(dir.path() + "/other");
  // Each relative target is relative to its own link's directory.
  fs::create_symlink("sub/one", dir.path() + "/zorpy1.ans");
  fs::create_symlink("../other/two", dir.path() + "/sub/one");
  fs::create_symlink("THREE", dir.path() + "/other/two");
  dir.Write("Zorpy1.Dat", "");
  PosixFiles files(dir.path());

  struct Case {
    std::string name, path;
  };
  const Case cases[] = {
      {"ZORPY1.ANS", "sub/../other/THREE"},  // its target does not exist yet
      {"ZORPY1.DAT", "Zorpy1.Dat"},          // no link: the file found
      {"ZORPY1.ASC", "ZORPY1.ASC"},          // nothing there: the new name
      {"sub/one", "sub/../other/THREE"},
  };
  for (const Case& c : cases) {
    std::string path;
    EXPECT_EQ(files.Resolve(c.name, &path), 0) << c.name;
    EXPECT_EQ(path, c.path) << c.name;
  }
  std::string path;
  ASSERT_EQ(files.Resolve("ZORPY1.ANS", &path), 0);
  EXPECT_EQ(WriteFile(files, path, OpenMode::kCreate, "landed"), 0);
  EXPECT_EQ(dir.Read("other/THREE"), "landed");

  fs::create_symlink(dir.path() + "/other/THREE", dir.path() + "/ABS");
  EXPECT_EQ(files.Resolve("ABS", &path), 0);
  EXPECT_EQ(path, dir.path() + "/other/THREE");

  fs::create_symlink("LOOP2", dir.path() + "/LOOP1");
  fs::create_symlink("LOOP1", dir.path() + "/LOOP2");
  EXPECT_EQ(files.Resolve("LOOP1", &path), ELOOP);
}

TEST(PosixFilesTest, ATempFileRenamedOntoALinksTargetLeavesTheLinkALink) {
  TempDir dir;
  fs::create_directory(dir.path() + "/shared");
  dir.Write("shared/ZORPY1.ANS", "old one-liner");
  fs::create_symlink("shared/ZORPY1.ANS", dir.path() + "/ZORPY1.ANS");
  PosixFiles files(dir.path());
  mode_t old_mask = umask(022);

  std::string path, temp, other;
  ASSERT_EQ(files.Resolve("ZORPY1.ANS", &path), 0);
  EXPECT_EQ(path, "shared/ZORPY1.ANS");
  int handle = -1, other_handle = -1;
  ASSERT_EQ(files.CreateTemp(path, &temp, &handle), 0);
  ASSERT_EQ(files.CreateTemp(path, &other, &other_handle), 0);
  umask(old_mask);
  EXPECT_NE(temp, other);
  EXPECT_EQ(temp.rfind("shared/", 0), 0u) << temp;
  EXPECT_NE(temp.find("ZORPY1.ANS"), std::string::npos) << temp;
  EXPECT_EQ(fs::status(dir.path() + "/" + temp).permissions(), fs::perms(0644));

  EXPECT_EQ(files.Write(handle, "new one-liner"), 0);
  EXPECT_EQ(files.Sync(handle), 0);
  EXPECT_EQ(files.Close(handle), 0);
  EXPECT_EQ(files.Close(other_handle), 0);
  EXPECT_EQ(files.Rename(temp, path), 0);
  EXPECT_EQ(files.Remove(other), 0);

  EXPECT_EQ(dir.Read("shared/ZORPY1.ANS"), "new one-liner");
  EXPECT_TRUE(fs::is_symlink(dir.path() + "/ZORPY1.ANS"));
  EXPECT_EQ(dir.List(), (Names{"ZORPY1.ANS", "shared"}));
  EXPECT_EQ(fs::directory_iterator(dir.path() + "/shared")->path().filename(),
            "ZORPY1.ANS");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path() + "/shared"),
                          fs::directory_iterator()),
            1);
}

TEST(PosixFilesTest, FailuresReturnTheErrno) {
  TempDir dir;
  fs::create_directory(dir.path() + "/DORINFO1.DEF");
  dir.Write("PLAIN", "");
  PosixFiles files(dir.path());
  int error = 0;
  ReadAll(files, "MISSING", &error);
  EXPECT_EQ(error, ENOENT);
  ReadAll(files, "DORINFO1.DEF", &error);
  EXPECT_EQ(error, EISDIR);
  EXPECT_EQ(WriteFile(files, "DORINFO1.DEF", OpenMode::kCreate, ""), EISDIR);
  EXPECT_EQ(WriteFile(files, "nodir/FILE", OpenMode::kCreate, ""), ENOENT);
  EXPECT_EQ(WriteFile(files, "PLAIN/FILE", OpenMode::kCreate, ""), ENOTDIR);
  EXPECT_EQ(files.Rename("MISSING", "ELSEWHERE"), ENOENT);
  EXPECT_EQ(files.Remove("MISSING"), ENOENT);
  std::string temp;
  int handle = -1;
  EXPECT_EQ(files.CreateTemp("nodir/FILE", &temp, &handle), ENOENT);

  PosixFiles nowhere(dir.path() + "/nowhere");
  EXPECT_EQ(nowhere.Open("FILE", OpenMode::kCreate, &handle), ENOENT);
  EXPECT_EQ(nowhere.Resolve("FILE", &temp), ENOENT);
}

TEST(PosixFilesTest, AFileTheUserMayNotUseGivesEacces) {
  TempDir dir;
  fs::permissions(dir.path(), fs::perms(0755));
  dir.Write("SECRET", "root only");
  fs::permissions(dir.path() + "/SECRET", fs::perms(0600));
  PosixFiles files(dir.path());

  int result = InChild([&]() -> int {
    if (geteuid() == 0) {
      const passwd* nobody = getpwnam("nobody");
      if (!nobody || setgroups(0, nullptr) != 0 ||
          setgid(nobody->pw_gid) != 0 || setuid(nobody->pw_uid) != 0) {
        return 200;
      }
    }
    int handle = -1;
    int read = files.Open("SECRET", OpenMode::kRead, &handle);
    int append = files.Open("SECRET", OpenMode::kAppend, &handle);
    int create = files.Open("NEW", OpenMode::kCreate, &handle);
    return read == EACCES && append == EACCES && create == EACCES ? 0 : 1;
  });
  if (result == 200) GTEST_SKIP() << "cannot become an unprivileged user";
  EXPECT_EQ(result, 0);
  EXPECT_EQ(dir.Read("SECRET"), "root only");
  EXPECT_FALSE(dir.Exists("NEW"));
}

TEST(PosixFilesTest, AWriteOverTheFileSizeLimitFailsAndLeavesNoPartLine) {
  TempDir dir;
  const std::string line = std::string(28, 'x') + "\r\n";  // 30 bytes
  int result = InChild([&] {
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{100, 100};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 200;
    PosixFiles files(dir.path());
    int handle = -1;
    if (files.Open("ZORPY1.LOG", OpenMode::kCreateAppend, &handle)) return 201;
    for (int i = 0; i < 10; ++i) {
      if (int error = files.Write(handle, line)) return error;
    }
    return 0;
  });
  EXPECT_EQ(result, EFBIG);
  EXPECT_EQ(dir.Read("ZORPY1.LOG"), line + line + line);
}

TEST(PosixFilesTest, LockIsExclusiveUntilClose) {
  TempDir dir;
  PosixFiles files(dir.path());
  int handle = -1;
  ASSERT_EQ(files.Open("ZORPY1.LCK", OpenMode::kCreateAppend, &handle), 0);
  ASSERT_EQ(files.Lock(handle), 0);
  int other = open((dir.path() + "/ZORPY1.LCK").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(other, 0);
  EXPECT_NE(flock(other, LOCK_EX | LOCK_NB), 0);
  EXPECT_EQ(errno, EWOULDBLOCK);
  EXPECT_EQ(files.Close(handle), 0);
  EXPECT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
  close(other);
}

TEST(PosixFilesTest, TryLockFailsWhileHeldAndSameFileSeesAReplacedLockFile) {
  TempDir dir;
  PosixFiles files(dir.path());
  int handle = -1;
  ASSERT_EQ(files.Open("ZORPY1.LCK", OpenMode::kCreateAppend, &handle), 0);
  int other = open((dir.path() + "/ZORPY1.LCK").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(other, 0);
  ASSERT_EQ(flock(other, LOCK_EX), 0);
  EXPECT_EQ(files.TryLock(handle), EWOULDBLOCK);
  close(other);
  EXPECT_EQ(files.TryLock(handle), 0);

  bool same = false;
  EXPECT_EQ(files.SameFile(handle, "ZORPY1.LCK", &same), 0);
  EXPECT_TRUE(same);
  fs::remove(dir.path() + "/ZORPY1.LCK");
  EXPECT_EQ(files.SameFile(handle, "ZORPY1.LCK", &same), 0);
  EXPECT_FALSE(same) << "deleted";
  dir.Write("ZORPY1.LCK", "");
  EXPECT_EQ(files.SameFile(handle, "ZORPY1.LCK", &same), 0);
  EXPECT_FALSE(same) << "made anew";
  EXPECT_EQ(files.Close(handle), 0);
}

TEST(PosixFilesTest, OnlyRegularFilesAreReadAndNothingWaitsToOpen) {
  TempDir dir;
  ASSERT_EQ(mkfifo((dir.path() + "/FIFO").c_str(), 0644), 0);
  ASSERT_EQ(symlink("/dev/zero", (dir.path() + "/ZERO").c_str()), 0);
  fs::create_directory(dir.path() + "/DIR");
  PosixFiles files(dir.path());
  int handle = -1;
  EXPECT_EQ(files.Open("FIFO", OpenMode::kRead, &handle), ENOENT);
  EXPECT_EQ(files.Open("ZERO", OpenMode::kRead, &handle), ENOENT);
  EXPECT_EQ(files.Open("DIR", OpenMode::kRead, &handle), EISDIR);
  // A FIFO nobody reads is refused at once instead of holding the open.
  EXPECT_EQ(files.Open("FIFO", OpenMode::kAppend, &handle), ENXIO);
}

TEST(PosixFilesTest, TempFilesTakeTheTargetsModeRefuseReadOnlyOnesAndAreCleared) {
  TempDir dir;
  dir.Write("KEPT", "old");
  ASSERT_EQ(chmod((dir.path() + "/KEPT").c_str(), 0640), 0);
  dir.Write("RO", "old");
  ASSERT_EQ(chmod((dir.path() + "/RO").c_str(), 0444), 0);
  dir.Write("OTHER", "");
  PosixFiles files(dir.path());
  std::string temp, second;
  int handle = -1, other = -1;
  EXPECT_EQ(files.CreateTemp("RO", &temp, &handle), EACCES);
  ASSERT_EQ(files.CreateTemp("KEPT", &temp, &handle), 0);
  ASSERT_EQ(files.CreateTemp("KEPT", &second, &other), 0);
  EXPECT_NE(temp, second);
  EXPECT_EQ(fs::status(dir.path() + "/" + temp).permissions(), fs::perms(0640));
  EXPECT_EQ(files.Close(handle), 0);
  EXPECT_EQ(files.Close(other), 0);
  ASSERT_EQ(files.CreateTemp("OTHER", &temp, &handle), 0);
  EXPECT_EQ(files.Close(handle), 0);

  EXPECT_EQ(files.RemoveTemps("KEPT"), 0);
  EXPECT_EQ(dir.List().size(), 4u) << "only OTHER's temporary file is left";
  EXPECT_TRUE(dir.Exists(temp));
  EXPECT_EQ(files.SyncDirectory("KEPT"), 0);
}

}  // namespace
}  // namespace zorpy
