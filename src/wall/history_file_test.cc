/*
 * Checks the history file's format and the ways it is read, from single lines up to a file of 20
 * MiB. The line tests build records with Local and Imported, turn them into text with HistoryLine
 * and read them back with ParseHistoryLine. The file tests share a fixture with a temporary
 * directory: a test writes the bytes there first, then reads them through PosixFiles.
 * ReadLastHistory gives the newest first, whereas ReadKeptHistory gives file order.
 */
#include "wall/history_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/posix_files.h"
#include "testing/test_temp_dir.h"
#include "wall/colour_picker.h"

namespace zorpy {
namespace {

// 2026-12-22T21:15:00Z
constexpr int64_t kTime = 1797974100;

// A valid record of this board, with a serial and no msgid. The id comes last, since
// HistoryRecordId works from the other fields; a test that changes one of them afterwards computes
// the id again.
HistoryRecord Local(std::string text, uint32_t serial = 0x5f000001) {
  HistoryRecord r;
  r.time = kTime;
  r.serial = serial;
  r.colour = 11;
  r.centred = true;
  r.board = "The Demo Board";
  r.author = "Jane Doe";
  r.text = std::move(text);
  r.id = HistoryRecordId(r);
  return r;
}

// The counterpart from another board, with a msgid in place of the serial and a time one hour
// before kTime. HistoryLine writes "-" for whichever of the two is absent.
HistoryRecord Imported(std::string text, std::string msgid = "21:1/100 1a2b3c4d") {
  HistoryRecord r;
  r.time = kTime - 3600;
  r.msgid = std::move(msgid);
  r.colour = 0;
  r.board = "Far Away BBS";
  r.author = "Sam";
  r.text = std::move(text);
  r.id = HistoryRecordId(r);
  return r;
}

std::vector<std::string> Texts(const std::vector<HistoryRecord>& records) {
  std::vector<std::string> texts;
  for (const HistoryRecord& r : records) texts.push_back(r.text);
  return texts;
}

TEST(HistoryFileTest, ARecordIsOneLineOfNineFieldsAndReadsBackTheSame) {
  HistoryRecord local = Local("Hello, wall!");
  EXPECT_EQ(HistoryLine(local), local.id +
                                    "\t2026-12-22T21:15:00Z\t5f000001\t-\t11\t1\tThe Demo Board\t"
                                    "Jane Doe\tHello, wall!\r\n");
  HistoryRecord imported = Imported("From far \x9b away");  // CP437 bytes are kept
  EXPECT_EQ(HistoryLine(imported), imported.id +
                                       "\t2026-12-22T20:15:00Z\t-\t21:1/100 1a2b3c4d\t0\t0\t"
                                       "Far Away BBS\tSam\tFrom far \x9b away\r\n");
  for (const HistoryRecord& r : {local, imported}) {
    std::string line = HistoryLine(r);
    // ParseHistoryLine takes a line without its end, so the two bytes of CR LF are cut off first.
    EXPECT_EQ(ParseHistoryLine(std::string_view(line).substr(0, line.size() - 2)), r);
    EXPECT_EQ(HistoryRecordFault(r), "");
  }
  EXPECT_TRUE(imported.imported());
  EXPECT_FALSE(local.imported());
  // Ids are 16 hex digits that differ with any field that names the record.
  EXPECT_EQ(local.id.size(), 16u);
  EXPECT_NE(Local("Hello, wall!", 0x5f000002).id, local.id);
  EXPECT_NE(Imported("From far \x9b away", "21:1/101 1a2b3c4d").id, imported.id);
  HistoryRecord other_board = Local("Hello, wall!");
  other_board.board = "Another Board";
  EXPECT_NE(HistoryRecordId(other_board), local.id);
}

TEST(HistoryFileTest, LinesThatAreNoRecordAreRefused) {
  const std::string good = HistoryLine(Local("Fine")).substr(0, HistoryLine(Local("Fine")).size() - 2);
  // Stops here if the unchanged line is refused, as the refusals below would then prove nothing.
  ASSERT_TRUE(ParseHistoryLine(good));
  // Splits the good line at its tabs, puts value in place of the field at index, counted from 0,
  // and joins the fields again: with(4, "16") turns colour 11 into 16 and leaves the other eight
  // as they were.
  auto with = [&](size_t index, std::string value) {
    std::vector<std::string> f;
    size_t at = 0;
    for (size_t tab; (tab = good.find('\t', at)) != std::string::npos; at = tab + 1)
      f.push_back(good.substr(at, tab - at));
    f.push_back(good.substr(at));
    f[index] = std::move(value);
    std::string line;
    for (size_t i = 0; i < f.size(); ++i) line += (i ? "\t" : "") + f[i];
    return line;
  };
  const struct {
    const char* why;
    std::string line;
  } cases[] = {
      {"eight fields", good.substr(0, good.rfind('\t'))},
      {"ten fields", good + "\tmore"},
      {"a short id", with(0, "5f00")},
      {"an id in capitals", with(0, "ABCDEF0123456789")},
      {"a time without its Z", with(1, "2026-12-22T21:15:00")},
      {"the 30th of February", with(1, "2026-02-30T21:15:00Z")},
      {"hour 24", with(1, "2026-12-22T24:00:00Z")},
      {"a serial in capitals", with(2, "5F000001")},
      {"serial 0", with(2, "00000000")},
      {"a serial and a msgid", with(3, "21:1/100 1a2b3c4d")},
      {"neither serial nor msgid", with(2, "-")},
      {"colour 16", with(4, "16")},
      {"colour 07", with(4, "07")},
      {"colour x", with(4, "x")},
      {"centred 2", with(5, "2")},
      {"an escape in the text", with(8, "\x1b[2Jgone")},
      {"a BEL in the author", with(7, "Jane\a")},
      {"an empty text", with(8, "")},
      {"an empty author", with(7, "")},
      {"a text of 79", with(8, std::string(79, 'x'))},
      {"a board of 79", with(6, std::string(79, 'x'))},
      {"binary", std::string("\0\x01\xff\xfe", 4)},
  };
  for (const auto& c : cases) EXPECT_FALSE(ParseHistoryLine(c.line)) << c.why;
  // The longest of every field is still a record.
  HistoryRecord longest = Imported(std::string(78, 't'), std::string(72, 'm'));
  longest.board = std::string(78, 'b');
  longest.author = std::string(78, 'a');
  longest.serial = 0;
  longest.id = HistoryRecordId(longest);
  EXPECT_EQ(HistoryRecordFault(longest), "");
  std::string line = HistoryLine(longest);
  // Here 345 bytes of fields, 8 tabs and CR LF make 355.
  EXPECT_LE(line.size(), kMaxHistoryLine);
  EXPECT_TRUE(ParseHistoryLine(std::string_view(line).substr(0, line.size() - 2)));
}

TEST(HistoryFileTest, TimesAreWrittenAndReadInUtc) {
  EXPECT_EQ(HistoryTimeText(0), "1970-01-01T00:00:00Z");
  EXPECT_EQ(HistoryTimeText(kTime), "2026-12-22T21:15:00Z");
  EXPECT_EQ(HistoryTimeText(951782400), "2000-02-29T00:00:00Z");
  for (int64_t t : {int64_t{0}, kTime, int64_t{951782400}, int64_t{4102444799}})
    EXPECT_EQ(ParseHistoryTime(HistoryTimeText(t)), t);
}

TEST(HistoryFileTest, EveryColourEntryComesBackAsTheSameFilesBytes) {
  for (const ColourChoice& choice : ColourChoices) {
    SCOPED_TRACE(std::string(choice.entry));
    OneLinerEntry entry{"Jane Doe", "Colours", choice.TextColour, std::string(choice.AnsiColour),
                        true};
    HistoryRecord record = RecordOfSave(entry, "The Demo Board", kTime, 7);
    // The record keeps a number for the colour: a choice whose entry is empty is stored as 0, and
    // EntryOfRecord must still give back its own TextColour.
    EXPECT_EQ(record.colour, choice.entry.empty() ? 0 : choice.TextColour);
    OneLinerEntry back = EntryOfRecord(record);
    // Of the three files only the ANS bytes contain AnsiColour, so this is the check that the
    // escape sequence is rebuilt from the record; the other two cover author, text and centring.
    EXPECT_EQ(AnsFileBytes(back), AnsFileBytes(entry));
    EXPECT_EQ(AscFileBytes(back), AscFileBytes(entry));
    EXPECT_EQ(DatFileBytes(back), DatFileBytes(entry));
    EXPECT_EQ(back.TextColour, entry.TextColour);
  }
}

// The expected serial is the larger of the clock and one past the last serial: 1000 against 999 +
// 1 gives 1000, and 500 against 1000 + 1 gives 1001.
TEST(HistoryFileTest, SerialsKeepRisingWithTheClockAndPastIt) {
  EXPECT_EQ(NextSerial(1000, 0), 1000u);
  EXPECT_EQ(NextSerial(1000, 999), 1000u);
  EXPECT_EQ(NextSerial(1000, 1000), 1001u);   // two saves in one second
  EXPECT_EQ(NextSerial(500, 1000), 1001u);    // the clock went back
}

struct HistoryReadTest : ::testing::Test {
  std::vector<HistoryRecord> Last(size_t count, int64_t scan = INT64_MAX) {
    std::vector<HistoryRecord> records;
    faults = {};
    EXPECT_EQ(ReadLastHistory(files, count, scan, &records, &faults), 0);
    return records;
  }

  TempDir dir;
  // Declared after dir because it is built from dir's path, and members are initialised in order
  // of declaration.
  PosixFiles files{dir.path()};
  HistoryFaults faults;
};

TEST_F(HistoryReadTest, TheNewestComeFirstAndBadLinesAreSkippedAndNamed) {
  std::string bytes = HistoryHeader();
  bytes += HistoryLine(Local("one", 1));
  bytes += "edited by hand\r\n";                               // line 3
  bytes += "\r\n";                                             // 4: nothing
  bytes += HistoryLine(Imported("two"));
  std::string lf_only = HistoryLine(Local("three", 3));
  bytes += lf_only.substr(0, lf_only.size() - 2) + "\n";       // LF alone is read
  bytes += std::string(50000, 'x') + "\r\n";                   // line 7: longer than a block
  bytes += "# a comment\r\n";
  bytes += HistoryLine(Local("four", 4));
  bytes += HistoryLine(Local("torn", 5)).substr(0, 30);        // line 10: no line end
  dir.Write(kHistoryName, bytes);
  EXPECT_EQ(Texts(Last(10)), (std::vector<std::string>{"four", "three", "two", "one"}));
  EXPECT_EQ(faults.bad_lines, 3);
  EXPECT_TRUE(faults.whole);
  EXPECT_EQ(faults.bad_line_numbers, (std::vector<int64_t>{3, 7, 10}));

  EXPECT_EQ(Texts(Last(2)), (std::vector<std::string>{"four", "three"}));
  EXPECT_FALSE(faults.whole);
  EXPECT_EQ(faults.bad_lines, 2);  // only the lines passed: the torn one and line 7
}

TEST_F(HistoryReadTest, AMissingFileIsNoRecordsAndAHugeOneIsReadFromItsEnd) {
  std::vector<HistoryRecord> records;
  EXPECT_EQ(ReadLastHistory(files, 5, INT64_MAX, &records), ENOENT);
  EXPECT_TRUE(records.empty());
  // For ReadKeptHistory a missing file is an empty history, not an error.
  EXPECT_EQ(ReadKeptHistory(files, &records), 0);

  // 20 MB of noise with no line end, then a few records: found without
  // reading the noise; with only noise in reach, nothing is found.
  std::string bytes(20 << 20, '\x01');
  bytes += "\r\n";
  for (uint32_t i = 1; i <= 3; ++i) bytes += HistoryLine(Local("rec " + std::to_string(i), i));
  dir.Write(kHistoryName, bytes);
  EXPECT_EQ(Texts(Last(3, 64 * 1024)), (std::vector<std::string>{"rec 3", "rec 2", "rec 1"}));
  EXPECT_EQ(faults.bad_lines, 0);
  // A fourth record is sought past the three real ones, into the noise, until the limit of 64 KiB;
  // the start of the file is not reached, so whole is false.
  EXPECT_EQ(Texts(Last(5, 64 * 1024)).size(), 3u) << "the noise is not read in full";
  EXPECT_FALSE(faults.whole);
  // With no limit the reader goes through to the start, where the 20 MiB of noise count as one bad
  // line, number 1.
  EXPECT_EQ(Texts(Last(5)).size(), 3u);
  EXPECT_EQ(faults.bad_lines, 1);
  EXPECT_EQ(faults.bad_line_numbers, (std::vector<int64_t>{1}));
}

TEST_F(HistoryReadTest, ARewriteKeepsTheNewestThatFitInItsBound) {
  std::string bytes = HistoryHeader();
  HistoryRecord longest = Local(std::string(78, 'x'));
  longest.author = std::string(78, 'a');
  longest.board = std::string(78, 'b');
  std::vector<HistoryRecord> written;
  for (uint32_t i = 1; i <= 3000; ++i) {
    HistoryRecord r = longest;
    r.serial = i;
    r.text = std::to_string(i) + std::string(78 - std::to_string(i).size(), 'x');
    r.id = HistoryRecordId(r);
    written.push_back(r);
    bytes += HistoryLine(r);
  }
  dir.Write(kHistoryName, bytes);
  std::vector<HistoryRecord> kept;
  ASSERT_EQ(ReadKeptHistory(files, &kept), 0);
  // Also guards back() and front() below, which need a vector that is not empty. Board, author and
  // text alone take 234 bytes a record, so 1,000 of them need over 234,000.
  ASSERT_GE(kept.size(), 1000u) << "at least the last 1,000 of the longest records";
  EXPECT_LE(static_cast<int64_t>(HistoryFileBytes(kept).size()), kHistoryKeptBytes);
  EXPECT_EQ(kept.back(), written.back());
  // The oldest one kept is where a tail of that length begins: with 1,000 kept of 3,000 it would
  // be written[2000], serial 2001.
  EXPECT_EQ(kept.front(), written[written.size() - kept.size()]) << "in file order";
}

TEST_F(HistoryReadTest, OnlyTheRecordWhoseSaveZorpy1DatHoldsIsOnTheWall) {
  HistoryRecord record = Local("On the wall");
  // Starts as true so that the first check shows IsOnTheWall setting it to false when there is no
  // file.
  bool on_wall = true;
  EXPECT_EQ(IsOnTheWall(files, record, &on_wall), 0);
  EXPECT_FALSE(on_wall) << "no ZORPY1.DAT";
  dir.Write("zorpy1.dat", DatFileBytes(EntryOfRecord(record)));  // found ignoring case
  EXPECT_EQ(IsOnTheWall(files, record, &on_wall), 0);
  EXPECT_TRUE(on_wall);
  EXPECT_EQ(IsOnTheWall(files, Local("Another"), &on_wall), 0);
  EXPECT_FALSE(on_wall);
  // The save followed by more bytes no longer matches: the whole file has to be equal, not just
  // its start.
  dir.Write("zorpy1.dat", DatFileBytes(EntryOfRecord(record)) + "more");
  EXPECT_EQ(IsOnTheWall(files, record, &on_wall), 0);
  EXPECT_FALSE(on_wall);
}

}  // namespace
}  // namespace zorpy
