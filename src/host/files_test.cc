/*
 * Checks on real files in a temporary directory that a File closes once however it is let go, that
 * a closed one refuses calls, and that a failed open leaves its holder alone. The fixture puts
 * FaultyFiles over PosixFiles, so a test can count closes or make one fail, and go to real_
 * directly where a call should stay uncounted. Whether a file was really let go is seen from
 * outside, by trying its lock through a second open.
 */
#include "host/files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "host/posix_files.h"
#include "testing/faulty_files.h"
#include "testing/test_temp_dir.h"

namespace zorpy {
namespace {

// A lock file held open and locked through a File, on the real files with
// every call counted.
class FileTest : public testing::Test {
 public:
  FileTest() : real_(dir_.path()), files_(&real_) {}

  std::unique_ptr<File> OpenLocked() {
    std::unique_ptr<File> file;
    EXPECT_EQ(files_.Open("ZORPY1.LCK", OpenMode::kCreateAppend, &file), 0);
    EXPECT_EQ(file->Lock(), 0);
    return file;
  }

  // A flock lock belongs to one open of the file, so this separate open is refused while the File
  // holds it, even within one process. It uses the system calls directly to stay out of the counts
  // in files_. A file that cannot be opened answers false, and the close gives back a lock just
  // taken.
  bool Unlocked(const std::string& name = "ZORPY1.LCK") const {
    int fd = open((dir_.path() + "/" + name).c_str(), O_RDONLY | O_CLOEXEC);
    bool free = fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0;
    if (fd >= 0) close(fd);
    return free;
  }

  // The order matters: each member is built from the one above it and goes before it does.
  TempDir dir_;
  PosixFiles real_;
  FaultyFiles files_;
};

// However a File's life ends, its file is closed exactly once: a second
// close of the same number could close another file opened since.
TEST_F(FileTest, EveryWayOfLettingGoClosesTheFileOnce) {
  struct Case {
    const char* what;
    std::function<void(FileTest&)> let_go;
  };
  const Case cases[] = {
      {"goes out of scope", [](FileTest& t) { std::unique_ptr<File> file = t.OpenLocked(); }},
      {"moved, and the new owner goes",
       [](FileTest& t) {
         std::unique_ptr<File> file = t.OpenLocked();
         std::unique_ptr<File> owner(std::move(file));
         EXPECT_EQ(file, nullptr);
       }},
      {"another file opened into it",
       [](FileTest& t) {
         std::unique_ptr<File> file = t.OpenLocked();
         ASSERT_EQ(t.files_.Open("OTHER", OpenMode::kCreate, &file), 0);
         // Looked at here, while `file` still holds OTHER; after the lambda ends the lock would be
         // free in any case.
         EXPECT_TRUE(t.Unlocked());
       }},
      {"closed, then goes",
       [](FileTest& t) {
         std::unique_ptr<File> file = t.OpenLocked();
         EXPECT_EQ(file->Close(), 0);
         EXPECT_EQ(file->Close(), 0);
       }},
      {"its close fails, then goes",
       [](FileTest& t) {
         // Planned before the open, this makes the first Close report EIO. The lock must be free
         // even so, and neither the second Close nor the destructor may reach the counted layer
         // again.
         t.files_.Fail(FileCall::kClose, "ZORPY1.LCK", EIO);
         std::unique_ptr<File> file = t.OpenLocked();
         EXPECT_EQ(file->Close(), EIO);
         EXPECT_TRUE(t.Unlocked());
         EXPECT_EQ(file->Close(), 0);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The counts run on through all cases, so each is measured by the difference: the second case
    // starts at 1 and must end at 2.
    int before = files_.Calls(FileCall::kClose, "ZORPY1.LCK");
    c.let_go(*this);
    EXPECT_EQ(files_.Calls(FileCall::kClose, "ZORPY1.LCK") - before, 1);
    EXPECT_TRUE(Unlocked());
  }
}

TEST_F(FileTest, AClosedFileRefusesEveryCallAndAFailedOpenLeavesTheHolderAsItWas) {
  dir_.Write("ZORPY1.DAT", "kept");
  std::unique_ptr<File> closed;
  ASSERT_EQ(real_.Open("ZORPY1.DAT", OpenMode::kRead, &closed), 0);
  ASSERT_EQ(closed->Close(), 0);
  char buffer[4];
  // The sevens are marks: they must still be there after the refused calls, which shows that a
  // failure stores nothing.
  size_t got = 7;
  int64_t size = 7;
  FileInfo info;
  info.size = 7;
  EXPECT_EQ(closed->Read(buffer, sizeof buffer, &got), EBADF);
  EXPECT_EQ(closed->Write("x"), EBADF);
  EXPECT_EQ(closed->Size(&size), EBADF);
  EXPECT_EQ(closed->Seek(0), EBADF);
  EXPECT_EQ(closed->Lock(), EBADF);
  EXPECT_EQ(closed->TryLock(), EBADF);
  EXPECT_EQ(closed->Info(&info), EBADF);
  EXPECT_EQ(closed->Sync(), EBADF);
  EXPECT_EQ(closed->Close(), 0);
  EXPECT_EQ(got, 7u);
  EXPECT_EQ(size, 7);
  EXPECT_EQ(info.size, 7);

  std::unique_ptr<File> file;
  ASSERT_EQ(files_.Open("ZORPY1.DAT", OpenMode::kRead, &file), 0);
  // Kept to show below that the failed calls left the very same object in `file`, not an equal
  // one.
  File* held = file.get();
  EXPECT_EQ(files_.Open("MISSING", OpenMode::kRead, &file), ENOENT);
  std::unique_ptr<Directory> node;
  ASSERT_EQ(files_.OpenDirectory("", &node), 0);
  std::string temp;
  files_.Fail(FileCall::kCreateTemp, "ZORPY1.DAT", ENOSPC);
  EXPECT_EQ(node->CreateTemp("ZORPY1.DAT", &temp, &file), ENOSPC);
  EXPECT_TRUE(temp.empty());
  ASSERT_EQ(file.get(), held);
  EXPECT_EQ(file->Read(buffer, sizeof buffer, &got), 0);
  EXPECT_EQ(std::string(buffer, got), "kept");
  // `closed` was opened through real_, so its closes are not counted here; a count above 0 would
  // mean a failed call had closed the held file.
  EXPECT_EQ(files_.Calls(FileCall::kClose), 0);
}

// A wrapper of one's own over a real file: the one call it overrides
// fails, and every other goes through to the file as it is.
TEST_F(FileTest, AWrapperFailsTheOneCallItOverridesAndPassesTheRestOn) {
  class FullDisk : public FileWrapper {
   public:
    using FileWrapper::FileWrapper;
    int Sync() override { return ENOSPC; }
  };
  std::unique_ptr<File> real;
  ASSERT_EQ(real_.Open("ZORPY1.LOG", OpenMode::kCreateAppend, &real), 0);
  FullDisk file(std::move(real));
  EXPECT_EQ(file.Write("one line\r\n"), 0);
  EXPECT_EQ(file.Sync(), ENOSPC);
  int64_t size = 0;
  EXPECT_EQ(file.Size(&size), 0);
  // Eight characters and the two of the line end make 10.
  EXPECT_EQ(size, 10);
  EXPECT_EQ(file.Lock(), 0);
  // The lock is seen from a second open, so Lock went through the wrapper to the real file.
  EXPECT_FALSE(Unlocked("ZORPY1.LOG"));
  EXPECT_EQ(file.Close(), 0);
  EXPECT_EQ(file.Write("more"), EBADF);
  EXPECT_EQ(dir_.Read("ZORPY1.LOG"), "one line\r\n");
}

}  // namespace
}  // namespace zorpy
