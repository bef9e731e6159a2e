/*
 * Runs the history command from its arguments to its printed output on a fake host and compares
 * the text, the JSON and the console reports. Saved and FromAfar build the two kinds of record,
 * local and imported, which the tests write as a history file before calling Run. Each Run
 * replaces `out`, so it has to be checked before the next one.
 */
#include "tool/history_commands.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "testing/fake_host.h"
#include "tool/wall_commands.h"
#include "wall/history_file.h"

namespace zorpy {
namespace {

// The serial also shifts the time, so serial 3 is saved at 21:15:03. The id is set last because it
// is computed from the record.
HistoryRecord Saved(uint32_t serial, std::string text) {
  HistoryRecord r;
  r.time = 1797974100 + serial;  // 2026-12-22T21:15:00Z and on
  r.serial = serial;
  r.colour = 12;
  r.board = "The Demo Board";
  r.author = "Jane Doe";
  r.text = std::move(text);
  r.id = HistoryRecordId(r);
  return r;
}

// The msgid in place of a serial makes this an imported record. Its board name holds a CP437 byte,
// quotes and a backslash, so one record exercises both the conversion and the JSON escaping.
HistoryRecord FromAfar(std::string text) {
  HistoryRecord r;
  r.time = 1797974000;
  r.msgid = "21:1/100 1a2b3c4d";
  r.colour = 0;
  r.centred = true;
  r.board = "Caf\x82 \"Quotes\" \\ BBS";
  r.author = "Sam";
  r.text = std::move(text);
  r.id = HistoryRecordId(r);
  return r;
}

struct HistoryCommandsTest : ::testing::Test {
  int Run(std::vector<std::string> args, bool colours = false) {
    WallToolCommand command;
    std::string error;
    EXPECT_TRUE(ParseWallToolArgs(args, &command, &error)) << error;
    std::ostringstream printed;
    int code = RunWallCommand(host.env(), command, colours, printed);
    out = printed.str();
    return code;
  }
  FakeHost host;
  std::string out;
};

TEST_F(HistoryCommandsTest, TheListIsNewestFirstWithTheOneOnTheWallStarred) {
  HistoryRecord one = Saved(1, "The first"), two = FromAfar("From far \x9c away"),
                three = Saved(3, "The third");
  // The second record has the earliest time yet is expected in the middle: the order of the list
  // is that of the file reversed, not a sort by time.
  host.dir.Write(kHistoryName, HistoryFileBytes({one, two, three}));
  host.dir.Write(kDatName, DatFileBytes(EntryOfRecord(three)));
  ASSERT_EQ(Run({"history"}), 0);
  EXPECT_EQ(out, "* " + three.id + " 2026-12-22T21:15:03Z Jane Doe (The Demo Board): The third\n" +
                     "  " + two.id +
                     " 2026-12-22T21:13:20Z Sam (Caf\xc3\xa9 \"Quotes\" \\ BBS): From far "
                     "\xc2\xa3 away\n" +
                     "  " + one.id + " 2026-12-22T21:15:01Z Jane Doe (The Demo Board): The first\n");
  // Colour 12 comes out as SGR 91, around the text alone.
  ASSERT_EQ(Run({"history", "--last", "1"}, true), 0);
  EXPECT_EQ(out, "* " + three.id +
                     " 2026-12-22T21:15:03Z Jane Doe (The Demo Board): \x1b[91mThe third\x1b[0m\n");
  EXPECT_TRUE(host.console.reports.empty());

  // Once the wall is cleared, nothing is on it.
  host.dir.Write(kDatName, "");
  ASSERT_EQ(Run({"history", "--last", "1"}), 0);
  EXPECT_TRUE(out.starts_with("  " + three.id));
}

TEST_F(HistoryCommandsTest, JsonIsAListOfObjectsNewestFirstInUtf8) {
  HistoryRecord one = Saved(1, "The first"), two = FromAfar("From far \x9c away");
  host.dir.Write(kHistoryName, HistoryFileBytes({one, two}));
  ASSERT_EQ(Run({"history", "--json"}), 0);
  EXPECT_EQ(out, "[\n{\"id\":\"" + two.id +
                     "\",\"time\":\"2026-12-22T21:13:20Z\",\"author\":\"Sam\",\"board\":\"Caf\xc3\xa9 "
                     "\\\"Quotes\\\" \\\\ BBS\",\"text\":\"From far \xc2\xa3 away\",\"colour\":0,"
                     "\"centred\":true,\"imported\":true,\"serial\":null,\"msgid\":\"21:1/100 "
                     "1a2b3c4d\",\"on_wall\":false},\n{\"id\":\"" +
                     one.id +
                     "\",\"time\":\"2026-12-22T21:15:01Z\",\"author\":\"Jane Doe\",\"board\":\"The "
                     "Demo Board\",\"text\":\"The first\",\"colour\":12,\"centred\":false,"
                     "\"imported\":false,\"serial\":\"00000001\",\"msgid\":null,\"on_wall\":false}\n]\n");
  ASSERT_EQ(Run({"history", "--json", "--last", "1"}), 0);
  // The limit counts from the newest, which is the imported record here, so the older id must be
  // absent.
  EXPECT_EQ(out.find(one.id), std::string::npos);

  // An empty file is not a missing one: as text it prints nothing, without the "no history" line,
  // while the JSON is the same for both.
  host.dir.Write(kHistoryName, "");
  ASSERT_EQ(Run({"history", "--json"}), 0);
  EXPECT_EQ(out, "[]\n");
  ASSERT_EQ(Run({"history"}), 0);
  EXPECT_EQ(out, "");
}

TEST_F(HistoryCommandsTest, NoHistoryAndBadLinesAreSaidSo) {
  ASSERT_EQ(Run({"history"}), 0);
  EXPECT_EQ(out, "no history\n");
  ASSERT_EQ(Run({"history", "--json"}), 0);
  EXPECT_EQ(out, "[]\n");

  HistoryRecord one = Saved(1, "Kept");
  host.dir.Write(kHistoryName, HistoryHeader() + "by hand\r\n" + HistoryLine(one) +
                                   std::string(1000, 'x') + "\r\n" + "\x1b[2J torn");
  ASSERT_EQ(Run({"history"}), 0);
  EXPECT_EQ(out, "  " + one.id + " 2026-12-22T21:15:01Z Jane Doe (The Demo Board): Kept\n");
  EXPECT_EQ(host.console.reports,
            std::vector<std::string>{"ZORPY1.HIS: 3 bad lines skipped (lines 2, 4, 5)"});
}

}  // namespace
}  // namespace zorpy
