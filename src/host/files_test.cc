#include "host/files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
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

  File OpenLocked() {
    File file;
    EXPECT_EQ(files_.Open("ZORPY1.LCK", OpenMode::kCreateAppend, &file), 0);
    EXPECT_EQ(file.Lock(), 0);
    return file;
  }

  bool Unlocked() const {
    int fd = open((dir_.path() + "/ZORPY1.LCK").c_str(), O_RDONLY | O_CLOEXEC);
    bool free = fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0;
    if (fd >= 0) close(fd);
    return free;
  }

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
      {"goes out of scope", [](FileTest& t) { File file = t.OpenLocked(); }},
      {"moved, and the new owner goes",
       [](FileTest& t) {
         File file = t.OpenLocked();
         File owner(std::move(file));
         EXPECT_FALSE(file.is_open());
         EXPECT_TRUE(owner.is_open());
       }},
      {"move-assigned away",
       [](FileTest& t) {
         File file = t.OpenLocked();
         File owner;
         owner = std::move(file);
       }},
      {"another file assigned over it",
       [](FileTest& t) {
         File file = t.OpenLocked();
         ASSERT_EQ(t.files_.Open("OTHER", OpenMode::kCreate, &file), 0);
         EXPECT_TRUE(t.Unlocked());
       }},
      {"another file opened into it",
       [](FileTest& t) {
         File file = t.OpenLocked();
         File other;
         ASSERT_EQ(t.files_.Open("OTHER", OpenMode::kCreate, &other), 0);
         file = std::move(other);
         EXPECT_TRUE(t.Unlocked());
       }},
      {"closed, then goes",
       [](FileTest& t) {
         File file = t.OpenLocked();
         EXPECT_EQ(file.Close(), 0);
         EXPECT_EQ(file.Close(), 0);
       }},
      {"its close fails, then goes",
       [](FileTest& t) {
         t.files_.Fail(FileCall::kClose, "ZORPY1.LCK", EIO);
         File file = t.OpenLocked();
         EXPECT_EQ(file.Close(), EIO);
         EXPECT_FALSE(file.is_open());
         EXPECT_TRUE(t.Unlocked());
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int before = files_.Calls(FileCall::kClose, "ZORPY1.LCK");
    c.let_go(*this);
    EXPECT_EQ(files_.Calls(FileCall::kClose, "ZORPY1.LCK") - before, 1);
    EXPECT_TRUE(Unlocked());
  }
}

TEST_F(FileTest, AFileNotOpenRefusesEveryCallAndAFailedOpenLeavesOneAsItWas) {
  File none;
  char buffer[4];
  size_t got = 7;
  int64_t size = 7;
  EXPECT_EQ(none.Read(buffer, sizeof buffer, &got), EBADF);
  EXPECT_EQ(none.Write("x"), EBADF);
  EXPECT_EQ(none.Size(&size), EBADF);
  EXPECT_EQ(none.Seek(0), EBADF);
  EXPECT_EQ(none.Lock(), EBADF);
  EXPECT_EQ(none.Sync(), EBADF);
  EXPECT_EQ(none.Close(), 0);
  EXPECT_EQ(got, 7u);
  EXPECT_EQ(size, 7);
  EXPECT_EQ(files_.Calls(FileCall::kClose), 0);

  dir_.Write("ZORPY1.DAT", "kept");
  File file;
  ASSERT_EQ(files_.Open("ZORPY1.DAT", OpenMode::kRead, &file), 0);
  EXPECT_EQ(files_.Open("MISSING", OpenMode::kRead, &file), ENOENT);
  std::string temp;
  files_.Fail(FileCall::kCreateTemp, "ZORPY1.DAT", ENOSPC);
  EXPECT_EQ(files_.CreateTemp("ZORPY1.DAT", &temp, &file), ENOSPC);
  EXPECT_TRUE(temp.empty());
  ASSERT_TRUE(file.is_open());
  EXPECT_EQ(file.Read(buffer, sizeof buffer, &got), 0);
  EXPECT_EQ(std::string(buffer, got), "kept");
  EXPECT_EQ(files_.Calls(FileCall::kClose), 0);
}

}  // namespace
}  // namespace zorpy
