/*
 * Runs the area functions on real temporary directories, since their results depend on file types,
 * name clashes and leftover files. FaultyFiles wraps the disk where another program's move or a
 * failing call has to happen at an exact step.
 */
#include "tool/message_area.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "host/posix_files.h"
#include "testing/faulty_files.h"
#include "testing/test_temp_dir.h"
#include "tool/stored_message.h"

namespace zorpy {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> Names(const AreaListing& listing) {
  std::vector<std::string> names;
  for (const AreaEntry& entry : listing.messages) names.push_back(entry.name);
  return names;
}

TEST(MessageAreaTest, ListsNumberedMessagesInOrderAndCountsTheHighWaterMarkOnlyAsANumber) {
  TempDir area;
  // Five of these count as numbered: 1, 2, 9, 10 and 33. 007.msg and 0.msg begin with a zero,
  // 1234567890.msg has ten digits, and the others have a sign, no digits or a different ending.
  for (const char* name : {"1.msg", "10.msg", "2.msg", "9.MSG", "33.Msg", "007.msg", "0.msg",
                           "x.msg", "12.msg.tmp", ".zorpy-post.ab.tmp", "1234567890.msg",
                           "5.msg~", "-3.msg", "+4.msg", ".msg"})
    area.Write(name, "x");
  // These three have well-formed names but are no regular files. Were one of them counted, highest
  // would be at least 40 instead of 33.
  fs::create_directory(area.path() + "/40.msg");
  fs::create_symlink("10.msg", area.path() + "/41.msg");
  ASSERT_EQ(mkfifo((area.path() + "/42.msg").c_str(), 0600), 0);
  AreaListing listing;
  ASSERT_EQ(ListArea(area.path(), &listing), 0);
  // 10.msg follows 9.MSG because numbers are compared; as text it would come first.
  EXPECT_EQ(Names(listing), (std::vector<std::string>{"2.msg", "9.MSG", "10.msg", "33.Msg"}));
  EXPECT_EQ(listing.highest, 33u);

  TempDir empty;
  // The listing still holds the first area's entries, so this also shows that ListArea replaces
  // the old result instead of adding to it.
  ASSERT_EQ(ListArea(empty.path(), &listing), 0);
  EXPECT_TRUE(listing.messages.empty());
  EXPECT_EQ(listing.highest, 1u);
  empty.Write("1.msg", "high-water mark");
  ASSERT_EQ(ListArea(empty.path(), &listing), 0);
  EXPECT_TRUE(listing.messages.empty());
  EXPECT_EQ(listing.highest, 1u);

  EXPECT_EQ(ListArea(area.path() + "/none", &listing), ENOENT);
  EXPECT_EQ(ListArea(area.path() + "/2.msg", &listing), ENOTDIR);
}

TEST(MessageAreaTest, AHundredMegabyteMessageIsReadOnlyAsFarAsTheBound) {
  TempDir area;
  {
    int fd = open((area.path() + "/2.msg").c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    // 100 << 20 is 104857600 bytes, far above the bound, so a read that trusted the file's size
    // would show in the length checked below.
    ASSERT_EQ(ftruncate(fd, 100 << 20), 0);  // sparse: NULs, no disk
    close(fd);
  }
  PosixFiles files(area.path());
  std::string bytes;
  ASSERT_EQ(ReadAreaMessage(files, area.path() + "/2.msg", &bytes), 0);
  EXPECT_EQ(bytes.size(), kStoredHeaderSize + kMaxMessageText + 1);

  area.Write("3.msg", "short");
  // The same string held the bounded read just before; it must now be exactly the five new bytes.
  ASSERT_EQ(ReadAreaMessage(files, area.path() + "/3.msg", &bytes), 0);
  EXPECT_EQ(bytes, "short");
  ASSERT_EQ(mkfifo((area.path() + "/4.msg").c_str(), 0600), 0);
  EXPECT_EQ(ReadAreaMessage(files, area.path() + "/4.msg", &bytes), ENOENT);  // never waits
  EXPECT_EQ(ReadAreaMessage(files, area.path() + "/5.msg", &bytes), ENOENT);
}

TEST(MessageAreaTest, ANewMessageTakesTheNextFreeNumberAndNeverReplacesOne) {
  TempDir area;
  PosixFiles disk(area.path());
  FaultyFiles files(&disk);
  uint32_t highest = 1;
  ASSERT_EQ(AddAreaMessage(files, area.path(), "first", &highest), 0);
  EXPECT_EQ(highest, 2u);  // never 1.msg, the tosser's
  EXPECT_EQ(area.Read("2.msg"), "first");

  // A tosser takes 3 and 4 between this run's listing and its move.
  files.Before(FileCall::kClose, "zorpy-post", [&] {
    // This runs after the write and sync but before the move. The tries for 3 and 4 then fail with
    // EEXIST and the third try gets 5.
    area.Write("3.msg", "tossed");
    area.Write("4.msg", "tossed too");
  });
  ASSERT_EQ(AddAreaMessage(files, area.path(), "second", &highest), 0);
  EXPECT_EQ(highest, 5u);
  EXPECT_EQ(area.Read("3.msg"), "tossed");
  EXPECT_EQ(area.Read("4.msg"), "tossed too");
  EXPECT_EQ(area.Read("5.msg"), "second");
  EXPECT_EQ(area.List(), (std::vector<std::string>{"2.msg", "3.msg", "4.msg", "5.msg"}));

  // A write that fails adds nothing and leaves no temporary file.
  files.Fail(FileCall::kWrite, "zorpy-post", ENOSPC);
  // The write and the sync both come before a number is tried, so in either case highest stays 5
  // and the listing is unchanged.
  EXPECT_EQ(AddAreaMessage(files, area.path(), "third", &highest), ENOSPC);
  files.Fail(FileCall::kSync, "zorpy-post", EIO);
  EXPECT_EQ(AddAreaMessage(files, area.path(), "third", &highest), EIO);
  EXPECT_EQ(highest, 5u);
  EXPECT_EQ(area.List(), (std::vector<std::string>{"2.msg", "3.msg", "4.msg", "5.msg"}));

  ASSERT_EQ(RemoveAreaMessage(files, area.path(), 5), 0);
  EXPECT_FALSE(area.Exists("5.msg"));
  // Carries the base name that AddAreaMessage gives its temporary files; the cleanup must take it
  // and leave the numbered messages.
  area.Write(".zorpy-post.0123456789abcdef.tmp", "left by a kill");
  ASSERT_EQ(RemoveAreaTemps(files, area.path()), 0);
  EXPECT_EQ(area.List(), (std::vector<std::string>{"2.msg", "3.msg", "4.msg"}));
}

}  // namespace
}  // namespace zorpy
