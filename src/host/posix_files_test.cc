/*
 * Runs PosixFiles and the File and Directory handles it gives out against real files in temporary
 * directories, checking both the errno returned and what is left on disk. TempDir, std::filesystem
 * and plain system calls set the scene and inspect it, while ReadAll and WriteFile carry a whole
 * open, transfer and close through the code being tested. Cases that change the process's user or
 * its limits run in a forked child, since such a change would otherwise last into the tests that
 * follow.
 */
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
#include <memory>
#include <string>
#include <vector>

#include "testing/test_temp_dir.h"

namespace zorpy {
namespace {

namespace fs = std::filesystem;

using Names = std::vector<std::string>;

// Reads the whole file `name` through `files`, or returns the errno.
std::string ReadAll(Files& files, std::string_view name, int* error) {
  std::unique_ptr<File> file;
  std::string bytes;
  *error = files.Open(name, OpenMode::kRead, &file);
  if (*error) return bytes;
  char buffer[7];  // small, so that a read takes several calls
  size_t got = 0;
  // A read of 0 bytes is the end of the file: the 11 bytes of "shared menu" come as 7, 4 and then
  // 0. When a read fails, the bytes gathered so far are still returned beside the errno.
  while ((*error = file->Read(buffer, sizeof buffer, &got)) == 0 && got)
    bytes.append(buffer, got);
  return bytes;
}

// Drops the errno, so a file that fails to open reads as empty; fit only for checks that expect
// some content.
std::string ReadAll(Files& files, std::string_view name) {
  int error = 0;
  return ReadAll(files, name, &error);
}

// Opens `name`, writes `bytes` and closes it; the first errno on the way.
int WriteFile(Files& files, std::string_view name, OpenMode mode,
              std::string_view bytes) {
  std::unique_ptr<File> file;
  if (int error = files.Open(name, mode, &file)) return error;
  int error = file->Write(bytes);
  // Closed after a failed write too, so the descriptor is let go at once; the write's errno is the
  // one reported, as it came first.
  int closed = file->Close();
  return error ? error : closed;
}

// Runs `body` in a forked child and returns what it returned, or -1 when
// the child did not end normally.
int InChild(const std::function<int()>& body) {
  pid_t pid = fork();
  // _exit leaves out the exit handlers and the flushing of output buffers copied from the parent,
  // which could print pending test output twice. A failed expectation in the child would not reach
  // the parent's results, so bodies answer with a number instead.
  if (pid == 0) _exit(body());
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
    return -1;
  // An exit status carries only the low eight bits, enough for the errnos and for the 200 and 201
  // the bodies use.
  return WEXITSTATUS(status);
}

TEST(PosixFilesTest, DosNamesAreFoundIgnoringCaseAndCreatedInCapitals) {
  TempDir dir;
  dir.Write("dorinfo1.def", "drop");
  // This name and the next differ only in case, so the test needs a file system that keeps them as
  // two files.
  dir.Write("ZORPY1.LOG", "exact");
  dir.Write("zorpy1.log", "other case");
  dir.Write("Zorpy1.Asc", "old screen");
  PosixFiles files(dir.path());

  EXPECT_EQ(ReadAll(files, "DORINFO1.DEF"), "drop");
  EXPECT_EQ(ReadAll(files, "ZORPY1.LOG"), "exact");  // exact match first
  EXPECT_EQ(ReadAll(files, "zorpy1.log"), "other case");

  EXPECT_EQ(WriteFile(files, "DORINFO1.DEF", OpenMode::kAppend, "+"), 0);
  // Matches Zorpy1.Asc ignoring case, so that file is emptied and rewritten under its old
  // spelling. The next name matches nothing and is therefore created in capitals.
  EXPECT_EQ(WriteFile(files, "ZORPY1.ASC", OpenMode::kCreate, "new"), 0);
  EXPECT_EQ(WriteFile(files, "zorpy1.ans", OpenMode::kCreate, "ansi"), 0);
  // The first call finds no entry and creates ZORPY1.DAT; the second finds that one exactly and
  // appends, which gives "ab" in a single file.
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
  // The slash makes Find return the name untouched, so the case is not ignored here, and new.txt
  // below keeps its small letters.
  ReadAll(files, "sub/name.txt", &error);
  EXPECT_EQ(error, ENOENT);
  EXPECT_EQ(WriteFile(files, "sub/new.txt", OpenMode::kCreate, "n"), 0);
  EXPECT_TRUE(dir.Exists("sub/new.txt"));
}

TEST(PosixFilesTest, LinesAppendedThroughTwoHandlesLandWholeAndInOrder) {
  TempDir dir;
  PosixFiles files(dir.path());
  std::unique_ptr<File> first, second;
  ASSERT_EQ(files.Open("ZORPY1.LOG", OpenMode::kCreateAppend, &first), 0);
  ASSERT_EQ(files.Open("ZORPY1.LOG", OpenMode::kCreateAppend, &second), 0);
  std::string expected;
  // Both handles append, so each write goes to the current end of the file. With an offset of its
  // own, the second handle would start at 0 and overwrite the first one's line. The second text
  // grows with i, so the lines also differ in length.
  for (int i = 0; i < 20; ++i) {
    std::string a = "node 1 line " + std::to_string(i) + "\r\n";
    std::string b =
        "node 2 says " + std::string(static_cast<size_t>(i), '*') + "\r\n";
    ASSERT_EQ(first->Write(a), 0);
    ASSERT_EQ(second->Write(b), 0);
    expected += a + b;
  }
  int64_t size = 0;
  // Size asks the file and not the handle, so it counts what the other handle wrote as well.
  EXPECT_EQ(first->Size(&size), 0);
  EXPECT_EQ(size, static_cast<int64_t>(expected.size()));
  EXPECT_EQ(first->Close(), 0);
  EXPECT_EQ(second->Close(), 0);
  EXPECT_EQ(dir.Read("ZORPY1.LOG"), expected);
}

TEST(PosixFilesTest, LinksAreFollowedAndADanglingLinkGetsItsTarget) {
  TempDir dir;
  fs::create_directory(dir.path() + "/shared");
  fs::create_symlink("shared/WALL.LOG", dir.path() + "/ZORPY1.LOG");
  dir.Write("shared/MENU", "shared menu");
  fs::create_symlink("shared/MENU", dir.path() + "/zormenu.asc");
  PosixFiles files(dir.path());

  // Find accepts the link itself although its target is missing; opening with creation then
  // follows the link and makes shared/WALL.LOG.
  EXPECT_EQ(WriteFile(files, "ZORPY1.LOG", OpenMode::kCreateAppend, "one\r\n"),
            0);
  EXPECT_EQ(WriteFile(files, "ZORPY1.LOG", OpenMode::kAppend, "two\r\n"), 0);
  EXPECT_EQ(dir.Read("shared/WALL.LOG"), "one\r\ntwo\r\n");
  EXPECT_TRUE(fs::is_symlink(dir.path() + "/ZORPY1.LOG"));
  // The link's own name is matched ignoring case first, and only then does the open follow it.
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
  // Follow joins each target to the directory of its link and does not collapse "..": zorpy1.ans
  // gives sub/one, then sub/../other/two, then sub/../other/THREE. Nothing is there to read as a
  // link, so that path is the answer.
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
  // The resolved path contains a slash, so Find leaves it alone and the write lands exactly where
  // Resolve said.
  EXPECT_EQ(WriteFile(files, path, OpenMode::kCreate, "landed"), 0);
  EXPECT_EQ(dir.Read("other/THREE"), "landed");

  fs::create_symlink(dir.path() + "/other/THREE", dir.path() + "/ABS");
  // An absolute target replaces the path built so far instead of being joined to the link's
  // directory.
  EXPECT_EQ(files.Resolve("ABS", &path), 0);
  EXPECT_EQ(path, dir.path() + "/other/THREE");

  fs::create_symlink("LOOP2", dir.path() + "/LOOP1");
  fs::create_symlink("LOOP1", dir.path() + "/LOOP2");
  // readlinkat reads one link at a time and would go round forever, so Follow's own count ends it:
  // links 0 to 40 are read, 41 in all, and then it gives up.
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
  std::unique_ptr<Directory> shared;
  // The temporary file must be made beside the link's target, here in "shared/". Renaming onto
  // ZORPY1.ANS in the node directory would replace the link itself.
  ASSERT_EQ(files.OpenDirectory(DirectoryPart(path), &shared), 0);
  std::unique_ptr<File> file, other_file;
  ASSERT_EQ(shared->CreateTemp(NamePart(path), &temp, &file), 0);
  // Two temporary files for one target may exist at once, as each name has its own random part;
  // the unused one is removed below.
  ASSERT_EQ(shared->CreateTemp(NamePart(path), &other, &other_file), 0);
  umask(old_mask);
  EXPECT_NE(temp, other);
  EXPECT_TRUE(IsTempName(temp, "ZORPY1.ANS")) << temp;
  EXPECT_EQ(fs::status(dir.path() + "/shared/" + temp).permissions(), fs::perms(0644));

  EXPECT_EQ(file->Write("new one-liner"), 0);
  EXPECT_EQ(file->Sync(), 0);
  EXPECT_EQ(file->Close(), 0);
  EXPECT_EQ(other_file->Close(), 0);
  // The order is what a save depends on: the bytes are synced before the rename, so the name does
  // not come to stand for unwritten data, and the directory is synced after it, so the rename
  // itself lasts.
  EXPECT_EQ(shared->Rename(temp, "ZORPY1.ANS"), 0);
  EXPECT_EQ(shared->Remove(other), 0);
  EXPECT_EQ(shared->Sync(), 0);

  EXPECT_EQ(dir.Read("shared/ZORPY1.ANS"), "new one-liner");
  EXPECT_TRUE(fs::is_symlink(dir.path() + "/ZORPY1.ANS"));
  EXPECT_EQ(dir.List(), (Names{"ZORPY1.ANS", "shared"}));
  EXPECT_EQ(dir.List("shared"), (Names{"ZORPY1.ANS"}));
}

TEST(PosixFilesTest, FailuresReturnTheErrno) {
  TempDir dir;
  fs::create_directory(dir.path() + "/DORINFO1.DEF");
  dir.Write("PLAIN", "");
  PosixFiles files(dir.path());
  int error = 0;
  ReadAll(files, "MISSING", &error);
  EXPECT_EQ(error, ENOENT);
  // The system lets a directory be opened for reading, so this EISDIR comes from OpenAt's check of
  // the opened descriptor; the one for writing below comes from the open call.
  ReadAll(files, "DORINFO1.DEF", &error);
  EXPECT_EQ(error, EISDIR);
  EXPECT_EQ(WriteFile(files, "DORINFO1.DEF", OpenMode::kCreate, ""), EISDIR);
  EXPECT_EQ(WriteFile(files, "nodir/FILE", OpenMode::kCreate, ""), ENOENT);
  EXPECT_EQ(WriteFile(files, "PLAIN/FILE", OpenMode::kCreate, ""), ENOTDIR);
  std::unique_ptr<Directory> node;
  ASSERT_EQ(files.OpenDirectory("", &node), 0);
  EXPECT_EQ(node->Rename("MISSING", "ELSEWHERE"), ENOENT);
  EXPECT_EQ(node->Remove("MISSING"), ENOENT);
  EXPECT_EQ(files.OpenDirectory("nodir/", &node), ENOENT);
  EXPECT_EQ(files.OpenDirectory("PLAIN", &node), ENOTDIR);
  // The two failed calls above left the pointer as it was, and the open directory is used again
  // below.
  ASSERT_NE(node, nullptr);
  std::unique_ptr<File> file;
  std::string temp;
  fs::permissions(dir.path(), fs::perms(0555));
  // Root is not held back by the directory's mode, so the check would not hold for it. For others
  // CreateTemp must fail without touching either output.
  if (geteuid() != 0) {
    EXPECT_EQ(node->CreateTemp("FILE", &temp, &file), EACCES);
    EXPECT_TRUE(temp.empty());
    EXPECT_EQ(file, nullptr);
  }
  fs::permissions(dir.path(), fs::perms(0755));

  // A constructor has no errno to return, so it keeps the one from opening the root and each call
  // below answers with it.
  PosixFiles nowhere(dir.path() + "/nowhere");
  EXPECT_EQ(nowhere.Open("FILE", OpenMode::kCreate, &file), ENOENT);
  EXPECT_EQ(nowhere.Resolve("FILE", &temp), ENOENT);
  EXPECT_EQ(nowhere.OpenDirectory("", &node), ENOENT);
}

TEST(PosixFilesTest, AFileTheUserMayNotUseGivesEacces) {
  TempDir dir;
  // Other users may search the directory but not write to it, so for them SECRET is refused by its
  // own mode and NEW by the directory's.
  fs::permissions(dir.path(), fs::perms(0755));
  dir.Write("SECRET", "root only");
  fs::permissions(dir.path() + "/SECRET", fs::perms(0600));
  PosixFiles files(dir.path());

  int result = InChild([&]() -> int {
    if (geteuid() == 0) {
      const passwd* nobody = getpwnam("nobody");
      // Groups go first, then the group id and the user id last, because giving up root also gives
      // up the right to change the others.
      if (!nobody || setgroups(0, nullptr) != 0 ||
          setgid(nobody->pw_gid) != 0 || setuid(nobody->pw_uid) != 0) {
        return 200;
      }
    }
    std::unique_ptr<File> file;
    int read = files.Open("SECRET", OpenMode::kRead, &file);
    int append = files.Open("SECRET", OpenMode::kAppend, &file);
    int create = files.Open("NEW", OpenMode::kCreate, &file);
    return read == EACCES && append == EACCES && create == EACCES ? 0 : 1;
  });
  // The skip must be raised here, as one raised in the child would be lost with it.
  if (result == 200) GTEST_SKIP() << "cannot become an unprivileged user";
  EXPECT_EQ(result, 0);
  EXPECT_EQ(dir.Read("SECRET"), "root only");
  EXPECT_FALSE(dir.Exists("NEW"));
}

TEST(PosixFilesTest, AWriteOverTheFileSizeLimitFailsAndLeavesNoPartLine) {
  TempDir dir;
  const std::string line = std::string(28, 'x') + "\r\n";  // 30 bytes
  int result = InChild([&] {
    // Ignored, so that a write past the limit returns EFBIG; by default the signal would end the
    // child.
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{100, 100};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 200;
    PosixFiles files(dir.path());
    std::unique_ptr<File> file;
    if (files.Open("ZORPY1.LOG", OpenMode::kCreateAppend, &file)) return 201;
    // Three lines make 90 bytes. The fourth gets 10 bytes in, up to the limit of 100, and the rest
    // fails with EFBIG. Write then cuts the file back from 100 to 90, so three whole lines remain.
    for (int i = 0; i < 10; ++i) {
      if (int error = file->Write(line)) return error;
    }
    return 0;
  });
  EXPECT_EQ(result, EFBIG);
  EXPECT_EQ(dir.Read("ZORPY1.LOG"), line + line + line);
}

TEST(PosixFilesTest, LockIsExclusiveUntilClose) {
  TempDir dir;
  PosixFiles files(dir.path());
  std::unique_ptr<File> file;
  ASSERT_EQ(files.Open("ZORPY1.LCK", OpenMode::kCreateAppend, &file), 0);
  ASSERT_EQ(file->Lock(), 0);
  // An flock lock belongs to the open file and not to the process, so a second open here competes
  // for it just as another process would.
  int other = open((dir.path() + "/ZORPY1.LCK").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(other, 0);
  EXPECT_NE(flock(other, LOCK_EX | LOCK_NB), 0);
  EXPECT_EQ(errno, EWOULDBLOCK);
  EXPECT_EQ(file->Close(), 0);
  EXPECT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
  close(other);
}

TEST(PosixFilesTest, TryLockFailsWhileHeldAndInfoSeesAReplacedLockFile) {
  TempDir dir;
  PosixFiles files(dir.path());
  std::unique_ptr<File> file;
  ASSERT_EQ(files.Open("ZORPY1.LCK", OpenMode::kCreateAppend, &file), 0);
  int other = open((dir.path() + "/ZORPY1.LCK").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(other, 0);
  ASSERT_EQ(flock(other, LOCK_EX), 0);
  EXPECT_EQ(file->TryLock(), EWOULDBLOCK);
  // Closing the only descriptor of that open file drops its lock, so the next attempt succeeds on
  // the same handle.
  close(other);
  EXPECT_EQ(file->TryLock(), 0);

  std::unique_ptr<Directory> node;
  ASSERT_EQ(files.OpenDirectory("", &node), 0);
  FileInfo held, named;
  ASSERT_EQ(file->Info(&held), 0);
  EXPECT_EQ(held.kind, FileInfo::Kind::kRegular);
  ASSERT_EQ(node->Info("ZORPY1.LCK", &named), 0);
  EXPECT_TRUE(SameFile(held, named));
  fs::remove(dir.path() + "/ZORPY1.LCK");
  // A missing entry is no error for Info: it returns 0 and says so in the kind.
  ASSERT_EQ(node->Info("ZORPY1.LCK", &named), 0);
  EXPECT_EQ(named.kind, FileInfo::Kind::kMissing);
  EXPECT_FALSE(SameFile(held, named)) << "deleted";
  // The open handle keeps the deleted file's inode in use, so the new file cannot be given the
  // same number and be taken for the old one.
  dir.Write("ZORPY1.LCK", "");
  ASSERT_EQ(node->Info("ZORPY1.LCK", &named), 0);
  EXPECT_FALSE(SameFile(held, named)) << "made anew";
  EXPECT_EQ(file->Close(), 0);
}

TEST(PosixFilesTest, OnlyRegularFilesAreReadAndNothingWaitsToOpen) {
  TempDir dir;
  ASSERT_EQ(mkfifo((dir.path() + "/FIFO").c_str(), 0644), 0);
  ASSERT_EQ(symlink("/dev/zero", (dir.path() + "/ZERO").c_str()), 0);
  fs::create_directory(dir.path() + "/DIR");
  PosixFiles files(dir.path());
  std::unique_ptr<File> file;
  // Opening without waiting succeeds at once even with no writer, and the check for a regular file
  // then turns the FIFO away as if absent. ZERO is refused after its link is followed, as reading
  // it would never reach an end.
  EXPECT_EQ(files.Open("FIFO", OpenMode::kRead, &file), ENOENT);
  EXPECT_EQ(files.Open("ZERO", OpenMode::kRead, &file), ENOENT);
  EXPECT_EQ(files.Open("DIR", OpenMode::kRead, &file), EISDIR);
  // A FIFO nobody reads is refused at once instead of holding the open.
  EXPECT_EQ(files.Open("FIFO", OpenMode::kAppend, &file), ENXIO);
  EXPECT_EQ(file, nullptr);
}

TEST(PosixFilesTest, TempFilesTakeTheTargetsModeRefuseReadOnlyOnesAndAreCleared) {
  TempDir dir;
  dir.Write("KEPT", "old");
  ASSERT_EQ(chmod((dir.path() + "/KEPT").c_str(), 0640), 0);
  dir.Write("RO", "old");
  ASSERT_EQ(chmod((dir.path() + "/RO").c_str(), 0444), 0);
  dir.Write("OTHER", "");
  // Lacks the random part between the name and the suffix, so RemoveTemps must pass it over.
  dir.Write(".KEPT.tmp", "not one of its temporary files");
  PosixFiles files(dir.path());
  std::unique_ptr<Directory> node;
  ASSERT_EQ(files.OpenDirectory("", &node), 0);
  std::string temp, second;
  std::unique_ptr<File> file, other;
  // Refused because no write bit is set at all, a test on the mode itself that holds for root too.
  EXPECT_EQ(node->CreateTemp("RO", &temp, &file), EACCES);
  ASSERT_EQ(node->CreateTemp("KEPT", &temp, &file), 0);
  ASSERT_EQ(node->CreateTemp("KEPT", &second, &other), 0);
  EXPECT_NE(temp, second);
  // The mode is set on the open file after creation, so the umask has no part in it.
  EXPECT_EQ(fs::status(dir.path() + "/" + temp).permissions(), fs::perms(0640));
  EXPECT_EQ(file->Close(), 0);
  EXPECT_EQ(other->Close(), 0);
  // Reuses temp, which now names OTHER's file; the listing below relies on that.
  ASSERT_EQ(node->CreateTemp("OTHER", &temp, &file), 0);
  EXPECT_EQ(file->Close(), 0);

  EXPECT_EQ(node->RemoveTemps("KEPT"), 0);
  EXPECT_EQ(dir.List(), (Names{".KEPT.tmp", temp, "KEPT", "OTHER", "RO"}))
      << "only OTHER's temporary file is left";
  EXPECT_EQ(node->Sync(), 0);
}

// The calls of a Directory take a name in it and never follow a link, so
// that whoever may write the directory cannot steer them elsewhere: a link
// is neither opened (nor made into a file where it points), nor taken for
// a temporary file's model, and renaming onto it or removing it changes
// the link alone.
TEST(PosixFilesTest, ADirectoryNeverFollowsALinkAndTakesOnlyItsOwnNames) {
  TempDir dir, outside;
  outside.Write("SECRET", "outside");
  fs::create_directory(dir.path() + "/wall");
  fs::create_symlink(outside.path() + "/SECRET", dir.path() + "/wall/LINKED");
  fs::create_symlink(outside.path() + "/NEW", dir.path() + "/wall/DANGLING");
  fs::create_directory(dir.path() + "/wall/SUB");
  ASSERT_EQ(mkfifo((dir.path() + "/wall/FIFO").c_str(), 0644), 0);
  dir.Write("wall/TEMP", "replacement");
  PosixFiles files(dir.path());
  std::unique_ptr<Directory> wall;
  ASSERT_EQ(files.OpenDirectory("wall/", &wall), 0);

  std::unique_ptr<File> file;
  for (OpenMode mode : {OpenMode::kRead, OpenMode::kAppend, OpenMode::kCreateAppend,
                        OpenMode::kCreate}) {
    // The open refuses a link in the last place, whatever the mode, so kCreate neither empties
    // SECRET nor makes NEW.
    EXPECT_EQ(wall->Open("LINKED", mode, &file), ELOOP);
    EXPECT_EQ(wall->Open("DANGLING", mode, &file), ELOOP);
    EXPECT_EQ(wall->Open("SUB", mode, &file), EISDIR);
  }
  EXPECT_EQ(wall->Open("FIFO", OpenMode::kRead, &file), ENOENT);
  EXPECT_EQ(wall->Open("FIFO", OpenMode::kCreate, &file), ENXIO) << "nobody reads it";
  // With a reader present the open for writing succeeds, so this reaches the check on the opened
  // file, which gives EINVAL for writing where reading gives ENOENT.
  int reader = open((dir.path() + "/wall/FIFO").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  EXPECT_EQ(wall->Open("FIFO", OpenMode::kCreateAppend, &file), EINVAL) << "no regular file";
  close(reader);
  EXPECT_EQ(file, nullptr);
  std::string temp;
  EXPECT_EQ(wall->CreateTemp("LINKED", &temp, &file), EACCES);
  EXPECT_FALSE(fs::exists(outside.path() + "/NEW"));

  // The first three name no entry of the directory and the others hold a slash, so they are
  // refused before any system call. TEMP therefore survives the renames and still has its 11 bytes
  // below.
  for (std::string_view name : {"", ".", "..", "../wall/TEMP", "SUB/X", "/etc/passwd"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(wall->Open(name, OpenMode::kRead, &file), EINVAL);
    EXPECT_EQ(wall->Rename("TEMP", name), EINVAL);
    EXPECT_EQ(wall->Remove(name), EINVAL);
  }
  FileInfo info;
  ASSERT_EQ(wall->Info("LINKED", &info), 0);
  EXPECT_EQ(info.kind, FileInfo::Kind::kLink);
  // Info alone takes ".", which gives the facts of the directory itself.
  ASSERT_EQ(wall->Info(".", &info), 0);
  EXPECT_EQ(info.kind, FileInfo::Kind::kDirectory);
  ASSERT_EQ(wall->Info("TEMP", &info), 0);
  EXPECT_EQ(info.kind, FileInfo::Kind::kRegular);
  EXPECT_EQ(info.size, 11);
  EXPECT_EQ(info.links, 1u);
  EXPECT_EQ(info.owner, geteuid());

  // The rename replaces the link and not the file it points to, so the new bytes stay in wall and
  // SECRET keeps its own.
  EXPECT_EQ(wall->Rename("TEMP", "LINKED"), 0);
  EXPECT_EQ(wall->Remove("DANGLING"), 0);
  EXPECT_EQ(dir.Read("wall/LINKED"), "replacement");
  EXPECT_FALSE(fs::is_symlink(dir.path() + "/wall/LINKED"));
  EXPECT_EQ(outside.Read("SECRET"), "outside");
  EXPECT_EQ(outside.List(), (Names{"SECRET"}));
}

TEST(PosixFilesTest, TempNamesAreTheTargetsOwnPattern) {
  // The random part is 8 bytes written as 16 hex digits in small letters.
  EXPECT_TRUE(IsTempName(".ZORPY1.ANS.0123456789abcdef.tmp", "ZORPY1.ANS"));
  EXPECT_TRUE(IsTempName(".zorpy1.ans.ffffffffffffffff.tmp", "zorpy1.ans"));
  // Among these are capital hex digits, 15 and 17 digits instead of 16, another target's name, an
  // extra leading dot, a wrong suffix and a dash in place of a dot.
  for (std::string_view name : {".ZORPY1.ANS.0123456789abcdef.tmp/", "ZORPY1.ANS",
                                ".ZORPY1.ANS.0123456789ABCDEF.tmp", ".ZORPY1.ANS.0123456789abcde.tmp",
                                ".ZORPY1.DAT.0123456789abcdef.tmp", "..ZORPY1.ANS.0123456789abcdef.tmp",
                                ".ZORPY1.ANS.0123456789abcdef.tmq", ".ZORPY1.ANS.0123456789abcdef0.tmp",
                                ".ZORPY1.ANS-0123456789abcdef.tmp", ""}) {
    EXPECT_FALSE(IsTempName(name, "ZORPY1.ANS")) << name;
  }
  EXPECT_FALSE(IsTempName("...0123456789abcdef.tmp", ""));
}

// Nobody holds an exclusive lock on the file at `path` (tried from a
// descriptor of its own).
bool Unlocked(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  // A file that cannot be opened counts as not free, so a wrong path cannot pass for an unlocked
  // file. The lock taken by the probe ends with the close below.
  bool free = fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0;
  if (fd >= 0) close(fd);
  return free;
}

// The descriptors this process has open.
int OpenDescriptors() {
  int count = 0;
  // The iterator's own descriptor is counted too, so only the difference between two counts means
  // anything.
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) ++count;
  return count;
}

// Close's promise, which the save relies on: whatever it returns, the
// descriptor is released and its lock let go, so it is never closed twice
// and a save that fails part way leaves nothing open or locked.
TEST(PosixFilesTest, CloseReleasesTheDescriptorAndItsLockForEveryKindOfFile) {
  TempDir dir;
  dir.Write("ZORPY1.LCK", "");
  PosixFiles files(dir.path());
  std::unique_ptr<Directory> node;
  ASSERT_EQ(files.OpenDirectory("", &node), 0);
  struct Kind {
    const char* what;
    std::function<int(std::unique_ptr<File>*)> open;
  };
  const Kind kinds[] = {
      {"read", [&](auto* f) { return files.Open("ZORPY1.LCK", OpenMode::kRead, f); }},
      {"append", [&](auto* f) { return files.Open("ZORPY1.LCK", OpenMode::kAppend, f); }},
      {"create-append",
       [&](auto* f) { return files.Open("ZORPY1.LCK", OpenMode::kCreateAppend, f); }},
      {"create", [&](auto* f) { return files.Open("ZORPY1.LCK", OpenMode::kCreate, f); }},
      {"in a directory",
       [&](auto* f) { return node->Open("ZORPY1.LCK", OpenMode::kCreateAppend, f); }},
      {"temporary", [&](auto* f) {
         std::string temp;
         int error = node->CreateTemp("ZORPY1.LCK", &temp, f);
         // Renamed onto the lock file's name, so that Unlocked, which opens by name, looks at the
         // very file this handle locks.
         return error != 0 ? error : node->Rename(temp, "ZORPY1.LCK");
       }},
  };
  for (const Kind& kind : kinds) {
    SCOPED_TRACE(kind.what);
    int before = OpenDescriptors();
    std::unique_ptr<File> file;
    ASSERT_EQ(kind.open(&file), 0);
    ASSERT_EQ(file->Lock(), 0);
    // Shows that the probe does notice the lock, without which its answer after Close would prove
    // nothing.
    ASSERT_FALSE(Unlocked(dir.path() + "/ZORPY1.LCK"));
    EXPECT_EQ(OpenDescriptors(), before + 1);
    EXPECT_EQ(file->Close(), 0);
    EXPECT_EQ(OpenDescriptors(), before);
    EXPECT_TRUE(Unlocked(dir.path() + "/ZORPY1.LCK"));
    // The handle has already forgotten its descriptor, so a second Close returns 0 and cannot
    // close a number that has since been given to another file.
    EXPECT_EQ(file->Close(), 0);
  }
}

}  // namespace
}  // namespace zorpy
