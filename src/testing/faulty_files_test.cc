#include "testing/faulty_files.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "host/posix_files.h"
#include "testing/test_temp_dir.h"

namespace zorpy {
namespace {

TEST(FaultyFilesTest, OnlyTheNthMatchingCallFailsAndNothingIsDone) {
  TempDir dir;
  PosixFiles real(dir.path());
  FaultyFiles files(&real);
  files.Fail(FileCall::kWrite, "LOG", ENOSPC, 2);
  files.Fail(FileCall::kOpen, "ZORPY1.ANS", EACCES);

  int log = -1, dat = -1, ans = -1;
  ASSERT_EQ(files.Open("ZORPY1.LOG", OpenMode::kCreateAppend, &log), 0);
  ASSERT_EQ(files.Open("ZORPY1.DAT", OpenMode::kCreate, &dat), 0);
  EXPECT_EQ(files.Open("ZORPY1.ANS", OpenMode::kCreate, &ans), EACCES);
  EXPECT_FALSE(dir.Exists("ZORPY1.ANS"));
  EXPECT_EQ(files.Open("ZORPY1.ANS", OpenMode::kCreate, &ans), 0);  // only once

  EXPECT_EQ(files.Write(log, "one\r\n"), 0);
  EXPECT_EQ(files.Write(dat, "other file\r\n"), 0);  // does not count
  EXPECT_EQ(files.Write(log, "two\r\n"), ENOSPC);
  EXPECT_EQ(files.Write(log, "three\r\n"), 0);
  EXPECT_EQ(files.Close(log), 0);
  EXPECT_EQ(files.Close(dat), 0);
  EXPECT_EQ(files.Close(ans), 0);
  EXPECT_EQ(dir.Read("ZORPY1.LOG"), "one\r\nthree\r\n");

  EXPECT_EQ(files.Calls(FileCall::kWrite, "ZORPY1.LOG"), 3);
  EXPECT_EQ(files.Calls(FileCall::kWrite), 4);
  EXPECT_EQ(files.Calls(FileCall::kOpen, "ZORPY1.ANS"), 2);
  EXPECT_EQ(files.Calls(FileCall::kClose, "ZORPY1"), 3);
}

TEST(FaultyFilesTest, TempFilesRenamesAndClosesMatchByName) {
  TempDir dir;
  PosixFiles real(dir.path());
  FaultyFiles files(&real);
  files.Fail(FileCall::kWrite, "ZORPY1.ASC", EIO);
  files.Fail(FileCall::kRename, "ZORPY1.ASC", EXDEV);
  files.Fail(FileCall::kClose, "ZORPY1.ASC", EIO);

  std::string path, temp;
  int handle = -1;
  ASSERT_EQ(files.Resolve("zorpy1.asc", &path), 0);
  ASSERT_EQ(files.CreateTemp(path, &temp, &handle), 0);
  EXPECT_EQ(files.Write(handle, "screen"), EIO);  // the temp name holds it
  EXPECT_EQ(files.Write(handle, "screen"), 0);
  EXPECT_EQ(files.Sync(handle), 0);
  EXPECT_EQ(files.Close(handle), EIO);  // closed all the same
  EXPECT_EQ(files.Rename(temp, path), EXDEV);
  EXPECT_FALSE(dir.Exists("ZORPY1.ASC"));
  EXPECT_EQ(files.Rename(temp, path), 0);
  EXPECT_EQ(dir.Read("ZORPY1.ASC"), "screen");
  EXPECT_EQ(files.Calls(FileCall::kRename, "ZORPY1.ASC"), 2);
  EXPECT_EQ(files.Calls(FileCall::kCreateTemp, "ZORPY1.ASC"), 1);
}

}  // namespace
}  // namespace zorpy
