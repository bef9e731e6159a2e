/*
 * Runs saves, deletes, restores and imports on a temporary wall directory, then compares the
 * files' bytes and the parsed records with what each change should leave. The fixture supplies a
 * layer with a clock the tests control and file calls that can be made to fail; a run that ends
 * shows up as an exit code from Save. Tests with kills save in a forked child on the same
 * directory, so the parent can look at what was left behind and finish it.
 */
#include "wall/history_changes.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "io/program_end.h"
#include "testing/fake_wall_log.h"
#include "testing/test_run.h"
#include "wall/history_file.h"
#include "wall/one_liner_files.h"
#include "wall/one_liner_save.h"

namespace zorpy {
namespace {

using Names = std::vector<std::string>;

OneLinerEntry Entry(std::string author, std::string text, uint8_t colour = 15,
                    std::string ansi = "\x1b[0;37;1m", bool centred = false) {
  return OneLinerEntry{std::move(author), std::move(text), colour, std::move(ansi), centred};
}

// Joins the bytes the three files should hold for an entry, in the order FilesIn reads them, so
// that one comparison covers the whole wall.
std::string FilesOf(const OneLinerEntry& entry) {
  return DatFileBytes(entry) + "|" + AnsFileBytes(entry) + "|" + AscFileBytes(entry);
}

std::string FilesIn(const TempDir& dir) {
  return dir.Read(kDatName) + "|" + dir.Read(kAnsName) + "|" + dir.Read(kAscName);
}

// Makes an imported record: serial and id stay unset, so the import has to make the id. The msgid
// depends on n alone, so the same n with another time is still the same post; n = 1 gives
// "21:1/100 40000001".
HistoryRecord FromAfar(int n, int64_t time) {
  HistoryRecord r;
  r.time = time;
  r.msgid = "21:1/100 " + std::to_string(40000000 + n);
  r.board = "Far Away BBS";
  r.author = "Sam";
  r.text = "From afar " + std::to_string(n);
  r.colour = 3;
  return r;
}

struct HistoryChangesTest : ::testing::Test, TestRun {
  void SetUp() override { config.info.BbsName = "The Demo Board"; }
  // The run's exit code when it ends, else -1.
  int Save(const OneLinerEntry& entry, bool start_history = true) {
    // A failed file operation ends the run by throwing ProgramEnd; catching it here lets a test go
    // on to inspect the files.
    try {
      SaveOneLiner(io, log, entry, start_history);
    } catch (const ProgramEnd& end) {
      return end.exit_code;
    }
    return -1;
  }
  // Also checks the number of unreadable lines, so a test that expects damage has to say how much.
  std::vector<HistoryRecord> Records(int64_t bad_lines = 0) {
    std::vector<HistoryRecord> records;
    HistoryFaults faults;
    EXPECT_EQ(ReadKeptHistory(host.files, &records, &faults), 0);
    EXPECT_EQ(faults.bad_lines, bad_lines);
    return records;
  }
  std::vector<std::string> Texts(int64_t bad_lines = 0) {
    std::vector<std::string> texts;
    for (const HistoryRecord& r : Records(bad_lines)) texts.push_back(r.text);
    return texts;
  }

  // The base classes are built before the members, so io is ready when the log binds to it.
  FakeWallLog log{io};
};

TEST_F(HistoryChangesTest, EachSaveAddsItsRecordOnceWithARisingSerial) {
  // The save itself succeeds, hence -1; it is just the history that is not started.
  EXPECT_EQ(Save(Entry("Jane Doe", "Without a history"), false), -1);
  EXPECT_FALSE(host.dir.Exists(kHistoryName)) << "none is started unasked";

  OneLinerEntry first = Entry("Jane Doe", "The first", 12, "\x1b[0;1;31m", true);
  ASSERT_EQ(Save(first), -1);
  std::string bytes = host.dir.Read(kHistoryName);
  EXPECT_TRUE(bytes.starts_with(HistoryHeader()));
  std::vector<HistoryRecord> records = Records();
  ASSERT_EQ(records.size(), 1u);
  const HistoryRecord& r = records[0];
  EXPECT_EQ(r.time, host.clock.UtcSeconds());
  // With no earlier serial to pass, the first one is the clock's second.
  EXPECT_EQ(r.serial, static_cast<uint32_t>(host.clock.UtcSeconds()));
  EXPECT_EQ(r.board, "The Demo Board");
  EXPECT_EQ(r.author, "Jane Doe");
  EXPECT_EQ(r.text, "The first");
  EXPECT_EQ(r.colour, 12);
  EXPECT_TRUE(r.centred);
  EXPECT_EQ(r.id, HistoryRecordId(r));

  // A wall with a history keeps it up with or without the sysop's setting.
  ASSERT_EQ(Save(Entry(std::string(kAnonymousAuthor), "The second"), false), -1);
  ASSERT_EQ(Save(Entry("Joe", "The third")), -1);
  records = Records();
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[1].author, kAnonymousAuthor);
  // Entry passes colour 15 by default, yet the record of an anonymous save holds 0.
  EXPECT_EQ(records[1].colour, 0) << "the picker's empty entry";
  // The clock stands still between the saves, so the serials have to rise by counting on from the
  // last one: S, S+1, S+2.
  EXPECT_EQ(records[1].serial, records[0].serial + 1) << "three saves in one second";
  EXPECT_EQ(records[2].serial, records[0].serial + 2);
  // The size grows by exactly the two new lines, which rules out a rewrite that added or dropped
  // anything.
  EXPECT_EQ(host.dir.Read(kHistoryName).size(),
            bytes.size() + HistoryLine(records[1]).size() + HistoryLine(records[2]).size())
      << "appended";
  bool on_wall = false;
  ASSERT_EQ(IsOnTheWall(host.files, records.back(), &on_wall), 0);
  EXPECT_TRUE(on_wall);
  // The full listing also shows that no temporary file is left beside the four files and the lock.
  EXPECT_EQ(host.dir.List(),
            (Names{"ZORPY1.ANS", "ZORPY1.ASC", "ZORPY1.DAT", "ZORPY1.HIS", "ZORPY1.LCK"}));
}

TEST_F(HistoryChangesTest, ATornLastLineIsEndedAndAGrownHistoryIsCutBack) {
  ASSERT_EQ(Save(Entry("Jane Doe", "Kept")), -1);
  // No line end follows these characters, so a plain append would run the next record into them
  // and lose both.
  host.dir.Write(kHistoryName, host.dir.Read(kHistoryName) + "0123abc");  // a torn line
  ASSERT_EQ(Save(Entry("Jane Doe", "After the tear")), -1);
  EXPECT_EQ(Texts(1), (std::vector<std::string>{"Kept", "After the tear"}))
      << "the torn line stays, a bad line of its own";
  EXPECT_NE(host.dir.Read(kHistoryName).find("0123abc\r\n"), std::string::npos);

  // A history past its bound: the save rewrites it with the newest records.
  std::string big = HistoryHeader();
  HistoryRecord filler = Records(1).front();
  // Fills until the size reaches the bound, so that one more line of any length goes past it and
  // forces the rewrite.
  for (uint32_t i = 1; big.size() < kHistoryMostBytes; ++i) {
    filler.serial = i;
    filler.text = "Filler " + std::to_string(i) + std::string(60, '.');
    // Serial and text have changed, so the id is made again to match the record's fields.
    filler.id = HistoryRecordId(filler);
    big += HistoryLine(filler);
  }
  host.dir.Write(kHistoryName, big);
  ASSERT_EQ(Save(Entry("Jane Doe", "Past the bound")), -1);
  std::string after = host.dir.Read(kHistoryName);
  // The cut goes down to the smaller kept size, not just below the bound that set it off, so later
  // saves can append again for a while.
  EXPECT_LE(static_cast<int64_t>(after.size()), kHistoryKeptBytes);
  // The default of no bad lines holds here because the filler history replaced the torn one.
  EXPECT_GE(Records().size(), 1000u);
  EXPECT_EQ(Texts().back(), "Past the bound");
  EXPECT_GT(Records().back().serial, Records()[Records().size() - 2].serial);
}

TEST_F(HistoryChangesTest, AHugeHostileHistoryIsCutBackToItsNewestRecordsByTheNextSave) {
  ASSERT_EQ(Save(Entry("Jane Doe", "Kept")), -1);
  // The old bytes include their header, which therefore ends up in the middle of the file, behind
  // the noise.
  const std::string records = host.dir.Read(kHistoryName);
  // 30 MB of noise, then the history: the save reads no further back than
  // a history can grow.
  host.dir.Write(kHistoryName, std::string(30 << 20, '\x07') + "\r\n" + records);
  ASSERT_EQ(Save(Entry("Jane Doe", "After the noise")), -1);
  EXPECT_EQ(Texts(), (std::vector<std::string>{"Kept", "After the noise"}));
  // Two records and a header fit well inside 1 KB, so the size shows that the noise was dropped in
  // the rewrite.
  EXPECT_LT(host.dir.Read(kHistoryName).size(), 1024u);
  // The bound comes to 2 + 512 + 8 = 522 reads, and it does not grow with the amount of noise.
  EXPECT_LE(host.files.Calls(FileCall::kRead, "ZORPY1.HIS"), 2 + 8 * 1024 / 16 + 8);
}

TEST_F(HistoryChangesTest, AFailedSaveAddsNoRecordAndLeavesTheFourFilesWhole) {
  ASSERT_EQ(Save(Entry("Jane Doe", "The old one")), -1);
  const std::string files = FilesIn(host.dir), history = host.dir.Read(kHistoryName);
  // Each row fails the nth call of one kind on one file. The expected code follows the kind of
  // failure: 5 where opening is denied, 101 for a write, 100 for a read, rename or sync.
  const struct {
    FileCall call;
    const char* name;
    int error;
    int nth;
    int code;
  } cases[] = {
      {FileCall::kOpen, "ZORPY1.HIS", EACCES, 1, 5},  // reading it for the serial
      {FileCall::kRead, "ZORPY1.HIS", EIO, 1, 100},
      {FileCall::kWrite, "ZORPY1.LCK", ENOSPC, 1, 101},  // the steps written down
      {FileCall::kRename, "ZORPY1.ASC", EIO, 1, 100},
      {FileCall::kOpen, "ZORPY1.HIS", EACCES, 3, 5},  // the append, last: for writing
      {FileCall::kWrite, "ZORPY1.HIS", EFBIG, 1, 101},
      {FileCall::kSync, "ZORPY1.HIS", EIO, 1, 100},  // written, but it may not last
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(static_cast<int>(c.call)) + " #" +
                 std::to_string(c.nth));
    host.files.Fail(c.call, c.name, c.error, c.nth);
    // Each case must leave the wall as it found it, since the next one starts from the same files
    // and is held to the same bytes.
    EXPECT_EQ(Save(Entry("Joe", "Never")), c.code);
    EXPECT_EQ(FilesIn(host.dir), files);
    EXPECT_EQ(host.dir.Read(kHistoryName), history);
    EXPECT_EQ(host.dir.List(),
              (Names{"ZORPY1.ANS", "ZORPY1.ASC", "ZORPY1.DAT", "ZORPY1.HIS", "ZORPY1.LCK"}))
        << "temporary files";
    // An empty lock file means no steps are left over for a later run to finish.
    EXPECT_EQ(host.dir.Read("ZORPY1.LCK"), "");
  }
}

// A save killed at a step: `arm` sets up the kill on the files of a child
// process, which saves "The new one" on the wall `dir`.
void SaveKilled(const TempDir& dir, const std::function<void(FaultyFiles&)>& arm) {
  pid_t pid = fork();
  // The child builds its own run on the parent's directory, so the parent's file counters and
  // armed faults play no part in the kill.
  if (pid == 0) {
    TestRun node(dir.path());
    arm(node.host.files);
    Layer& layer = node.io;
    FakeWallLog log(layer);
    SaveOneLiner(layer, log, Entry("Joe", "The new one"), true);
    // Reached when the kill did not fire; status 0 then fails the parent's check for 9. Using
    // _exit also keeps the child from running the test program's own exit handlers and
    // destructors.
    _exit(0);
  }
  ASSERT_GT(pid, 0);
  int status = 0;
  // Waiting for the child first means the files are no longer changing when the caller looks at
  // them.
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 9) << "killed mid-save";
}

TEST_F(HistoryChangesTest, ASaveKilledAroundItsAppendIsFinishedWithTheRecordOnce) {
  const struct {
    const char* what;
    FileCall call;
    int nth;
    size_t records_left;  // in the history the kill leaves
  } cases[] = {
      {"after the renames, before the append", FileCall::kOpen, 2, 1},
      {"after the append, before the list is cleared", FileCall::kOpen, 4, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh run for each case gives a new directory holding just the old record, so the counts
    // of 1 and 2 below start from the same place.
    TestRun run;
    run.config.info.BbsName = "The Demo Board";
    FakeWallLog run_log(run.io);
    SaveOneLiner(run.io, run_log, Entry("Jane Doe", "The old one"), true);
    SaveKilled(run.host.dir, [&](FaultyFiles& killing) {
      // The fourth open is counted on the lock file, the second on the history, so nth also picks
      // the file. The hook exits with 9, the status SaveKilled waits for.
      killing.Before(c.call, c.call == FileCall::kOpen && c.nth == 4 ? "ZORPY1.LCK" : "ZORPY1.HIS",
                     [] { _exit(9); }, c.nth);
    });
    // Both kills come after the renames, so the wall already shows the new entry whether or not
    // its record has arrived.
    EXPECT_EQ(FilesIn(run.host.dir), FilesOf(Entry("Joe", "The new one")));
    std::vector<HistoryRecord> records;
    ASSERT_EQ(ReadKeptHistory(run.host.files, &records), 0);
    EXPECT_EQ(records.size(), c.records_left);
    EXPECT_NE(run.host.dir.Read("ZORPY1.LCK"), "") << "the steps are still written down";
    // Finishing adds the record in the first case and must notice it is already there in the
    // second; both end with two.
    FinishCutShortSaves(run.host.files, nullptr);
    ASSERT_EQ(ReadKeptHistory(run.host.files, &records), 0);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1].text, "The new one");
    EXPECT_EQ(run.host.dir.Read("ZORPY1.LCK"), "");
    // With the list cleared, a second finish has nothing to repeat.
    FinishCutShortSaves(run.host.files, nullptr);
    ASSERT_EQ(ReadKeptHistory(run.host.files, &records), 0);
    EXPECT_EQ(records.size(), 2u) << "once";
  }
}

TEST_F(HistoryChangesTest, DeletingTheOneOnTheWallPutsTheOneBeforeItBack) {
  OneLinerEntry first = Entry("Jane Doe", "The first", 9, "\x1b[0;1;34m", true);
  OneLinerEntry second = Entry("Joe", "The second", 7, "\x1b[0m");
  ASSERT_EQ(Save(first), -1);
  ASSERT_EQ(Save(second), -1);
  ASSERT_EQ(Save(Entry("Mallory", "Offensive")), -1);
  std::vector<HistoryRecord> records = Records();

  // An older record: the wall stays as it is.
  HistoryLookup done = DeleteHistoryRecord(io, records[1].id.substr(0, 6));
  EXPECT_EQ(done.found, HistoryLookup::kFound);
  EXPECT_EQ(done.record, records[1]);
  EXPECT_FALSE(done.was_on_wall);
  EXPECT_EQ(Texts(), (std::vector<std::string>{"The first", "Offensive"}));
  EXPECT_EQ(FilesIn(host.dir), FilesOf(Entry("Mallory", "Offensive")));

  // The one on the wall: the wall goes back to the newest left.
  done = DeleteHistoryRecord(io, records[2].id);
  EXPECT_TRUE(done.was_on_wall);
  EXPECT_FALSE(done.wall_emptied);
  EXPECT_EQ(Texts(), (std::vector<std::string>{"The first"}));
  // Colour 9, the ANSI bytes and the centring all have to come back from the history record, since
  // the files of the first save were overwritten twice.
  EXPECT_EQ(FilesIn(host.dir), FilesOf(first)) << "as its save wrote them";

  // This was the last record, so there is nothing to put back and the three files go.
  done = DeleteHistoryRecord(io, records[0].id);
  EXPECT_TRUE(done.wall_emptied);
  EXPECT_FALSE(host.dir.Exists(kDatName));
  EXPECT_FALSE(host.dir.Exists(kAnsName));
  EXPECT_FALSE(host.dir.Exists(kAscName));
  // The emptied history stays as a bare header, so later saves still find one and keep it up.
  EXPECT_EQ(host.dir.Read(kHistoryName), HistoryHeader());
  EXPECT_EQ(host.dir.Read("ZORPY1.LCK"), "");
}

TEST_F(HistoryChangesTest, RestoringPutsAnEarlierRecordOnTheWallAndAtTheEnd) {
  OneLinerEntry first = Entry("Jane Doe", "The first", 9, "\x1b[0;1;34m", true);
  ASSERT_EQ(Save(first), -1);
  ASSERT_EQ(Save(Entry("Joe", "The second")), -1);
  std::vector<HistoryRecord> records = Records();
  HistoryLookup done = RestoreHistoryRecord(io, records[0].id);
  EXPECT_EQ(done.found, HistoryLookup::kFound);
  EXPECT_EQ(FilesIn(host.dir), FilesOf(first));
  std::vector<HistoryRecord> after = Records();
  // Comparing whole records shows that id, serial and time survive the move; the order alone
  // differs.
  EXPECT_EQ(after, (std::vector<HistoryRecord>{records[1], records[0]})) << "moved, unchanged";
  // A later save goes after it, with a serial past both.
  ASSERT_EQ(Save(Entry("Joe", "The third")), -1);
  // The record now at the end has the lower serial of the two, so this fails if the next serial is
  // taken from the last record instead of the highest.
  EXPECT_GT(Records().back().serial, records[1].serial);
}

TEST_F(HistoryChangesTest, AnIdThatNamesNoOneRecordChangesNothing) {
  ASSERT_EQ(Save(Entry("Jane Doe", "One")), -1);
  ASSERT_EQ(Save(Entry("Jane Doe", "Two")), -1);
  std::vector<HistoryRecord> records = Records();
  // Two records whose ids share their first four digits.
  HistoryRecord twin = records[0];
  // Four digits from the second record and twelve of filler make a 16-digit id. The filler differs
  // from that record's fifth digit, so the two ids part there: after "ab12" and a 0 come twelve
  // 1s.
  twin.id = records[1].id.substr(0, 4) + std::string(12, records[1].id[4] == '0' ? '1' : '0');
  host.dir.Write(kHistoryName, HistoryFileBytes({twin, records[1]}));
  const std::string before = host.dir.Read(kHistoryName), files = FilesIn(host.dir);
  // Both ids start with these four digits, so neither record may be picked.
  EXPECT_EQ(DeleteHistoryRecord(io, records[1].id.substr(0, 4)).found, HistoryLookup::kSeveral);
  EXPECT_EQ(RestoreHistoryRecord(io, "ffffffffffffffff").found, HistoryLookup::kNoSuchRecord);
  EXPECT_EQ(host.dir.Read(kHistoryName), before);
  EXPECT_EQ(FilesIn(host.dir), files);
  // An empty file, without even a header, reads as a history with no records and not as a failure.
  host.dir.Write(kHistoryName, "");
  EXPECT_EQ(DeleteHistoryRecord(io, "abcd").found, HistoryLookup::kNoSuchRecord);
}

TEST_F(HistoryChangesTest, ImportedRecordsGoInByTimeAndNeverOntoTheWall) {
  ASSERT_EQ(Save(Entry("Jane Doe", "Local one")), -1);
  // The clock takes milliseconds, so this is one hour, leaving room for an import between the two
  // local records.
  host.clock.Advance(3600 * 1000);
  ASSERT_EQ(Save(Entry("Jane Doe", "Local two")), -1);
  std::vector<HistoryRecord> local = Records();
  const std::string files = FilesIn(host.dir);
  HistoryRecord bad = FromAfar(9, local[0].time);
  // An escape sequence in the text is a fault, so the record is refused although the rest of it is
  // sound.
  bad.text = "\x1b[2J";
  // A local record has no msgid, so it is refused as not imported, and no id is made for it.
  HistoryRecord not_imported = local[0];
  not_imported.id.clear();
  HistoryImport result = ImportHistoryRecords(
      io, {FromAfar(1, local[1].time + 60),  // written after the one on the wall
           FromAfar(2, local[0].time - 60),  // before everything
           FromAfar(3, local[0].time + 60),  // between the two
           FromAfar(3, local[0].time + 60),  // the same post twice
           bad, not_imported});
  EXPECT_EQ(result.added, 3);
  // The held one is the second copy of post 3, caught against the copy added just before it in the
  // same call.
  EXPECT_EQ(result.held, 1);
  EXPECT_EQ(result.refused, 2);
  // Post 1 is later than "Local two" but stops just before it, because the record on the wall has
  // to stay last.
  EXPECT_EQ(Texts(), (std::vector<std::string>{"From afar 2", "Local one", "From afar 3",
                                               "From afar 1", "Local two"}));
  EXPECT_EQ(FilesIn(host.dir), files) << "the wall is as it was";
  EXPECT_EQ(Records()[0].id, HistoryRecordId(Records()[0]));

  // Again: nothing is added, and the file is not even rewritten.
  const std::string before = host.dir.Read(kHistoryName);
  int renames = host.files.Calls(FileCall::kRename);
  // Post 2 comes back with time 0, and its msgid alone is enough to have it held.
  result = ImportHistoryRecords(io, {FromAfar(1, local[1].time + 60), FromAfar(2, 0)});
  EXPECT_EQ(result.added, 0);
  EXPECT_EQ(result.held, 2);
  EXPECT_EQ(host.dir.Read(kHistoryName), before);
  // A rewrite would show up as a rename, which equal bytes alone would not reveal.
  EXPECT_EQ(host.files.Calls(FileCall::kRename), renames);

  // On a cleared wall the newest may be the last.
  ClearOneLiner(io);
  result = ImportHistoryRecords(io, {FromAfar(5, local[1].time + 7200)});
  EXPECT_EQ(Texts().back(), "From afar 5");
}

TEST(HistoryImportTest, AWallWithoutAHistoryGetsOne) {
  TestRun run;
  HistoryImport result = ImportHistoryRecords(run.io, {FromAfar(1, 1797974100)});
  // A missing history counts as no records, so the import creates the file with its one record.
  EXPECT_EQ(result.added, 1);
  std::vector<HistoryRecord> records;
  ASSERT_EQ(ReadKeptHistory(run.host.files, &records), 0);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].msgid, "21:1/100 40000001");
  // An import fills the history but puts nothing on the wall, even when the wall is empty.
  EXPECT_FALSE(run.host.dir.Exists(kDatName));
}

}  // namespace
}  // namespace zorpy
