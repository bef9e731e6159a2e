/*
 * Checks the pending list at two levels: as text, and against real files. The text tests turn
 * steps into lines and back, then feed the reader malformed lists, working on strings alone. The
 * directory tests open a temporary directory through PosixFiles, note the states of its files in a
 * list, change the files and ask whether the list still holds. That order matters, since states
 * noted after a change would describe the changed files and match. Steps are carried out only once
 * they have been found to hold, as CarryOutPendingList requires.
 */
#include "wall/pending_list.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/posix_files.h"
#include "testing/test_temp_dir.h"
#include "wall/history_file.h"

namespace zorpy {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// Fits ZORPY1.ANS alone, because a temporary file's name carries its target's name; beside any
// other target it makes a list void.
const std::string kTemp = ".ZORPY1.ANS.0123456789abcdef.tmp";
// A well-formed state, so that a refused list using it is refused for the fault its case names and
// not for this field.
const std::string kState = "2049,1234,1050,1700000000123456789";

// One step replaces a file that is there and the other makes a file that is not, so both spellings
// of a target's state, four numbers and "none", go through the text.
std::vector<PendingStep> ASave() {
  PendingStep ans{PendingStep::Kind::kRename, kTemp, {true, 2049, 1234, 1050, 17}, "ZORPY1.ANS",
                  {true, 2049, 99, 1000, 16}, ""};
  PendingStep dat{PendingStep::Kind::kRename, ".ZORPY1.DAT.fedcba9876543210.tmp",
                  {true, 2049, 1235, 60, 17}, "ZORPY1.DAT", {}, ""};
  return {ans, dat};
}

TEST(PendingListTest, AListReadsBackAsItWasWritten) {
  std::vector<PendingStep> save = ASave();
  std::string text = PendingListText(save);
  // Spelled out in full because reading back what was written would also succeed if writer and
  // reader changed the format together, and a list left by another build of the door could then no
  // longer be read.
  EXPECT_EQ(text,
            "zorpy pending list 1\n"
            "rename .ZORPY1.ANS.0123456789abcdef.tmp 2049,1234,1050,17 ZORPY1.ANS 2049,99,1000,16\n"
            "rename .ZORPY1.DAT.fedcba9876543210.tmp 2049,1235,60,17 ZORPY1.DAT none\n"
            "end\n");
  std::vector<PendingStep> read;
  std::string why;
  ASSERT_TRUE(ReadPendingList(text, &read, &why)) << why;
  EXPECT_EQ(read, save);

  // A save on a wall with a history: its record appended last.
  std::string record = HistoryLine(RecordOfSave(
      OneLinerEntry{"Jane Doe", "Hello", 15, "\x1b[0;1m", false}, "The Demo Board", 1798578900, 7));
  std::vector<PendingStep> with_history = ASave();
  // An append line has no field for a temporary file, so temp and temp_state must read back empty
  // for the comparison of whole steps to succeed. The vector read into still holds the two steps
  // of the first list, which must be replaced, not added to.
  with_history.push_back({PendingStep::Kind::kAppend, "", {}, "ZORPY1.HIS", {true, 9, 8, 7, 6}, record});
  text = PendingListText(with_history);
  EXPECT_NE(text.find("\nappend ZORPY1.HIS 9,8,7,6 "), std::string::npos) << text;
  ASSERT_TRUE(ReadPendingList(text, &read, &why)) << why;
  EXPECT_EQ(read, with_history);

  // The lower-case name must come back as spelled, since it is the entry's name in the directory.
  // Removing a target whose state is "none" is also a valid step.
  std::vector<PendingStep> clear = {
      {PendingStep::Kind::kRemove, "", {}, "ZORPY1.ASC", {true, 1, 2, 3, 4}, ""},
      {PendingStep::Kind::kRemove, "", {}, "zorpy1.dat", {}, ""}};
  ASSERT_TRUE(ReadPendingList(PendingListText(clear), &read, &why)) << why;
  EXPECT_EQ(read, clear);
}

// Whatever a list holds that a save does not write, the whole list is void.
TEST(PendingListTest, AnythingButTheWallsOwnFilesMakesTheWholeListVoid) {
  const std::string head = "zorpy pending list 1\n";
  // Valid by itself, so the cases that put it before a bad line show that one bad line voids the
  // good step too.
  const std::string good = "rename " + kTemp + " " + kState + " ZORPY1.ANS none\n";
  // The lists with a NUL in them need the s suffix: a plain literal would end at the NUL, and the
  // list would be refused for being cut short instead.
  const struct {
    const char* what;
    std::string list;
  } cases[] = {
      {"an absolute path", head + good + "remove /etc/passwd none\nend\n"},
      {"a path up and out", head + good + "remove ../node2/DORINFO1.DEF none\nend\n"},
      {"a path down", head + "rename " + kTemp + " " + kState + " sub/ZORPY1.ANS none\nend\n"},
      {"another node's file", head + "remove DORINFO1.DEF none\nend\n"},
      {"the log", head + "remove ZORPY1.LOG none\nend\n"},
      {"the lock itself", head + "remove ZORPY1.LCK none\nend\n"},
      {"a temporary file of another pattern",
       head + "rename /tmp/x " + kState + " ZORPY1.ANS none\nend\n"},
      {"another target's temporary file",
       head + "rename .ZORPY1.DAT.0123456789abcdef.tmp " + kState + " ZORPY1.ANS none\nend\n"},
      {"a temporary file named as its target", head + "rename ZORPY1.ANS " + kState +
                                                   " ZORPY1.ANS none\nend\n"},
      {"a target twice", head + good + "remove zorpy1.ans none\nend\n"},
      {"no end", head + good},
      {"something after the end", head + good + "end\nremove ZORPY1.ANS none\n"},
      {"no steps", head + "end\n"},
      {"another header", "zorpy pending list 2\n" + good + "end\n"},
      {"the old list of paths", "-\0ZORPY1.LOG\0end"s},
      {"a renamed temporary file with no state", head + "rename " + kTemp +
                                                     " none ZORPY1.ANS none\nend\n"},
      {"a state it cannot read", head + "rename " + kTemp + " 1,2,3 ZORPY1.ANS none\nend\n"},
      {"a negative size", head + "rename " + kTemp + " 1,2,-3,4 ZORPY1.ANS none\nend\n"},
      // Found by the fuzz target: one list, one spelling.
      {"a number with a leading zero",
       head + "rename " + kTemp + " 1,2,3,04 ZORPY1.ANS none\nend\n"},
      {"a number too big", head + "rename " + kTemp + " 1,2,3,99999999999999999999 ZORPY1.ANS none\nend\n"},
      {"a field too many", head + "rename " + kTemp + " " + kState + " ZORPY1.ANS none x\nend\n"},
      {"two spaces", head + "rename  " + kTemp + " " + kState + " ZORPY1.ANS none\nend\n"},
      {"CR LF line ends", "zorpy pending list 1\r\n" + good + "end\r\n"},
      {"a NUL in a name", head + "remove ZORPY1.ANS\0 none\nend\n"s},
      {"an empty file name", head + "remove  none\nend\n"},
      {"an append to another file", head + "append ZORPY1.ANS none 410d0a\nend\n"},
      {"an append of no record", head + "append ZORPY1.HIS none 410d0a\nend\n"},
      {"an append of upper-case hexadecimal",
       head + "append ZORPY1.HIS none 4" + "10D0A\nend\n"},
      {"an append with no record", head + "append ZORPY1.HIS none\nend\n"},
      {"a longer list than any save", head + good + std::string(kMostPendingBytes, 'x') + "\nend\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Starts with steps already in it, so that a reader that stores steps before it has checked
    // the whole list is caught.
    std::vector<PendingStep> steps = ASave();
    std::string why;
    EXPECT_FALSE(ReadPendingList(c.list, &steps, &why));
    EXPECT_FALSE(why.empty());
    EXPECT_EQ(steps, ASave()) << "left as it was";
  }
}

// A wall's directory with a save cut short in it, and the list it wrote.
class HoldsTest : public testing::Test {
 public:
  HoldsTest() : files_(dir_.path()) {
    dir_.Write("ZORPY1.ANS", "old ansi");
    dir_.Write(kTemp, "new ansi");
    // EXPECT and not ASSERT, because a failed ASSERT returns with a value, which a constructor
    // cannot do.
    EXPECT_EQ(files_.OpenDirectory("", &wall_), 0);
  }

  FileState State(const std::string& name) {
    FileInfo info;
    EXPECT_EQ(wall_->Info(name, &info), 0);
    return StateOf(info);
  }
  std::vector<PendingStep> List() {
    return {{PendingStep::Kind::kRename, kTemp, State(kTemp), "ZORPY1.ANS", State("ZORPY1.ANS"), ""}};
  }
  // Also holds the check to its promise about `why`: empty when the list holds, filled when it
  // does not.
  bool Holds(const std::vector<PendingStep>& steps) {
    std::string why;
    bool holds = PendingListHolds(*wall_, steps, &why);
    EXPECT_EQ(holds, why.empty()) << why;
    return holds;
  }

  // Declared in order of need: the directory handle is destroyed first and the temporary directory
  // last. They are public because the change functions below reach them through a HoldsTest
  // reference.
  TempDir dir_;
  PosixFiles files_;
  std::unique_ptr<Directory> wall_;
};

TEST_F(HoldsTest, AListHoldsBeforeAndAfterEachRenameAndIsCarriedOut) {
  std::vector<PendingStep> steps = List();
  EXPECT_TRUE(Holds(steps));
  CarryOutPendingList(*wall_, steps);
  EXPECT_EQ(dir_.Read("ZORPY1.ANS"), "new ansi");
  EXPECT_EQ(dir_.List(), std::vector<std::string>{"ZORPY1.ANS"});
  // A rename keeps the inode, size and modification time, so the target now has the state listed
  // for the temporary file. Both contents are 8 bytes long, so size alone could not tell old from
  // new.
  EXPECT_TRUE(Holds(steps)) << "renamed already";
  CarryOutPendingList(*wall_, steps);
  EXPECT_EQ(dir_.Read("ZORPY1.ANS"), "new ansi");

  // A clear: the target as it was, or gone.
  std::vector<PendingStep> clear = {
      {PendingStep::Kind::kRemove, "", {}, "ZORPY1.ANS", State("ZORPY1.ANS"), ""}};
  EXPECT_TRUE(Holds(clear));
  CarryOutPendingList(*wall_, clear);
  EXPECT_FALSE(dir_.Exists("ZORPY1.ANS"));
  EXPECT_TRUE(Holds(clear));
}

// An append holds on the history as it was, or on the same file grown by
// the append already; a history replaced since, or cut, is another file.
TEST_F(HoldsTest, AnAppendHoldsOnTheHistoryAsItWasOrGrownByItself) {
  dir_.Write("ZORPY1.HIS", "# the header\r\n");
  std::vector<PendingStep> append = {
      {PendingStep::Kind::kAppend, "", {}, "ZORPY1.HIS", State("ZORPY1.HIS"), "a record\r\n"}};
  EXPECT_TRUE(Holds(append));
  {
    // Append mode keeps the inode while the file grows from 14 bytes to 24.
    FILE* file = fopen((dir_.path() + "/ZORPY1.HIS").c_str(), "a");
    fputs("a record\r\n", file);
    fclose(file);
  }
  EXPECT_TRUE(Holds(append)) << "appended already";
  dir_.Write("ZORPY1.HIS", "# the header\r\n");  // truncated: the same file, no longer
  EXPECT_FALSE(Holds(append));
  // Rewritten since as a save rewrites it: a new file renamed into place.
  dir_.Write(".ZORPY1.HIS.0123456789abcdef.tmp", "# a history rewritten since, and longer\r\n");
  // The new file is longer than the 14 bytes listed, as a grown history would be; only its
  // identity shows that it is not the same file.
  fs::rename(dir_.path() + "/.ZORPY1.HIS.0123456789abcdef.tmp", dir_.path() + "/ZORPY1.HIS");
  EXPECT_FALSE(Holds(append)) << "another file";

  std::vector<PendingStep> first = {
      {PendingStep::Kind::kAppend, "", {}, "ZORPY1.HIS", FileState{}, "a record\r\n"}};
  EXPECT_TRUE(Holds(first)) << "made by the append";
  fs::remove(dir_.path() + "/ZORPY1.HIS");
  EXPECT_TRUE(Holds(first)) << "not made yet";
  fs::create_directory(dir_.path() + "/ZORPY1.HIS");
  EXPECT_FALSE(Holds(first)) << "no regular file";
}

// A list older than the files, or a directory changed under it, is void.
TEST_F(HoldsTest, AListThatTheFilesNoLongerMatchDoesNotHold) {
  TempDir outside;
  outside.Write("SECRET", "outside");
  const struct {
    const char* what;
    std::function<void(HoldsTest&)> change;
  } cases[] = {
      {"the target saved since", [](HoldsTest& t) { t.dir_.Write("ZORPY1.ANS", "a later save"); }},
      {"the target written in place",
       [](HoldsTest& t) {
         std::string path = t.dir_.path() + "/ZORPY1.ANS";
         FILE* file = fopen(path.c_str(), "r+");
         fputs("OLD", file);
         fclose(file);
         // Sets the modification time to one second after the epoch and leaves the access time
         // alone. "OLD" over "old" keeps inode and size, so the time is the one thing left to
         // differ, and setting it avoids relying on the clock's resolution.
         struct timespec times[2] = {{0, UTIME_OMIT}, {1, 0}};
         utimensat(AT_FDCWD, path.c_str(), times, 0);
       }},
      {"the target removed", [](HoldsTest& t) { fs::remove(t.dir_.path() + "/ZORPY1.ANS"); }},
      {"the target now a link",
       [&](HoldsTest& t) {
         fs::remove(t.dir_.path() + "/ZORPY1.ANS");
         fs::create_symlink(outside.path() + "/SECRET", t.dir_.path() + "/ZORPY1.ANS");
       }},
      {"the temporary file replaced", [](HoldsTest& t) { t.dir_.Write(kTemp, "other bytes"); }},
      {"the temporary file now a link",
       [&](HoldsTest& t) {
         fs::remove(t.dir_.path() + "/" + kTemp);
         fs::create_symlink(outside.path() + "/SECRET", t.dir_.path() + "/" + kTemp);
       }},
      {"the temporary file now a directory",
       [](HoldsTest& t) {
         fs::remove(t.dir_.path() + "/" + kTemp);
         fs::create_directory(t.dir_.path() + "/" + kTemp);
       }},
      {"the temporary file with a second name",
       [](HoldsTest& t) { fs::create_hard_link(t.dir_.path() + "/" + kTemp, t.dir_.path() + "/KEPT"); }},
      {"renamed, then the target replaced",
       [](HoldsTest& t) {
         // The temporary name is gone and the target has 11 bytes where the list expects the 8 of
         // the renamed file, so neither the state before the step nor the one after it fits.
         fs::rename(t.dir_.path() + "/" + kTemp, t.dir_.path() + "/ZORPY1.ANS");
         t.dir_.Write("ZORPY1.ANS", "set by hand");
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears what the last case left, which may be a directory or a link. remove_all takes away a
    // link itself and not what it points to; a link left here would send the next write to the
    // file outside.
    for (const std::string& name : dir_.List()) fs::remove_all(dir_.path() + "/" + name);
    dir_.Write("ZORPY1.ANS", "old ansi");
    dir_.Write(kTemp, "new ansi");
    std::vector<PendingStep> steps = List();
    c.change(*this);
    EXPECT_FALSE(Holds(steps));
  }
  EXPECT_EQ(outside.Read("SECRET"), "outside");
}

}  // namespace
}  // namespace zorpy
