/*
 * Checks fault injection on real files in a temporary directory, with PosixFiles underneath, so
 * that a call which failed on cue can be seen to have left the disk alone. The faults are set
 * before any file is opened, and the calls then run in a fixed order, since a fault's turn is
 * counted in matching calls. At the end the recorded counts are compared with the calls the test
 * made.
 */
#include "testing/faulty_files.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <memory>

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

  std::unique_ptr<File> log, dat, ans;
  ASSERT_EQ(files.Open("ZORPY1.LOG", OpenMode::kCreateAppend, &log), 0);
  ASSERT_EQ(files.Open("ZORPY1.DAT", OpenMode::kCreate, &dat), 0);
  EXPECT_EQ(files.Open("ZORPY1.ANS", OpenMode::kCreate, &ans), EACCES);
  EXPECT_FALSE(dir.Exists("ZORPY1.ANS"));
  EXPECT_EQ(files.Open("ZORPY1.ANS", OpenMode::kCreate, &ans), 0);  // only once

  EXPECT_EQ(log->Write("one\r\n"), 0);
  EXPECT_EQ(dat->Write("other file\r\n"), 0);  // does not count
  // The second write on a name with LOG in it: the one to the DAT file is not counted, so the
  // fault falls here and is then spent, and the log ends up with its first and third lines.
  EXPECT_EQ(log->Write("two\r\n"), ENOSPC);
  EXPECT_EQ(log->Write("three\r\n"), 0);
  EXPECT_EQ(log->Close(), 0);
  EXPECT_EQ(dat->Close(), 0);
  EXPECT_EQ(ans->Close(), 0);
  EXPECT_EQ(dir.Read("ZORPY1.LOG"), "one\r\nthree\r\n");

  EXPECT_EQ(files.Calls(FileCall::kWrite, "ZORPY1.LOG"), 3);
  EXPECT_EQ(files.Calls(FileCall::kWrite), 4);
  EXPECT_EQ(files.Calls(FileCall::kOpen, "ZORPY1.ANS"), 2);
  EXPECT_EQ(files.Calls(FileCall::kClose, "ZORPY1"), 3);
}

TEST(FaultyFilesTest, ADirectorysFilesRenamesAndClosesMatchByName) {
  TempDir dir;
  std::filesystem::create_directory(dir.path() + "/wall");
  PosixFiles real(dir.path());
  FaultyFiles files(&real);
  files.Fail(FileCall::kWrite, "ZORPY1.ASC", EIO);
  files.Fail(FileCall::kRename, "wall/ZORPY1.ASC", EXDEV);
  files.Fail(FileCall::kClose, "ZORPY1.ASC", EIO);
  files.Fail(FileCall::kOpen, "wall/ZORPY1.LCK", ELOOP);

  std::unique_ptr<Directory> wall;
  ASSERT_EQ(files.OpenDirectory("wall/", &wall), 0);
  std::string temp;
  std::unique_ptr<File> file;
  EXPECT_EQ(wall->Open("ZORPY1.LCK", OpenMode::kCreateAppend, &file), ELOOP);
  EXPECT_FALSE(dir.Exists("wall/ZORPY1.LCK"));
  ASSERT_EQ(wall->CreateTemp("ZORPY1.ASC", &temp, &file), 0);
  EXPECT_EQ(file->Write("screen"), EIO);  // the temp name holds it
  EXPECT_EQ(file->Write("screen"), 0);
  EXPECT_EQ(file->Sync(), 0);
  EXPECT_EQ(file->Close(), EIO);  // closed all the same
  EXPECT_EQ(file->Write("more"), EBADF);
  // Matches by the new name: the temporary one has a dot after the slash, so it does not hold
  // wall/ZORPY1.ASC. The temporary file is still there for the second try.
  EXPECT_EQ(wall->Rename(temp, "ZORPY1.ASC"), EXDEV);
  EXPECT_FALSE(dir.Exists("wall/ZORPY1.ASC"));
  EXPECT_EQ(wall->Rename(temp, "ZORPY1.ASC"), 0);
  EXPECT_EQ(dir.Read("wall/ZORPY1.ASC"), "screen");
  EXPECT_EQ(files.Calls(FileCall::kRename, "ZORPY1.ASC"), 2);
  EXPECT_EQ(files.Calls(FileCall::kCreateTemp, "wall/ZORPY1.ASC"), 1);
  EXPECT_EQ(files.Calls(FileCall::kClose, "wall/.ZORPY1.ASC."), 1);
}

}  // namespace
}  // namespace zorpy
