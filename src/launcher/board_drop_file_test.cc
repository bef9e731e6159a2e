/*
 * Feeds drop files built in memory to the reader and compares what comes back. The helpers give
 * one good DOOR.SYS and one good DOOR32.SYS as lists of lines; a case changes a few lines by
 * number, joins them into bytes and passes these with a file name to ReadBoardDropFile. One table
 * holds files that must be accepted, the other files that must be refused, with the exact error.
 * The expected texts follow from the helpers' sample values, so a changed sample means going
 * through both tables.
 */
#include "launcher/board_drop_file.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace zorpy {
namespace {

using Twelve = std::array<std::string, 12>;

// The end follows the last line too. A case that needs an unfinished last line adds its text after
// the call, as in Lines(...) + "60".
std::string Lines(const std::vector<std::string>& lines, std::string_view end = "\r\n") {
  std::string bytes;
  for (const std::string& line : lines) (bytes += line) += end;
  return bytes;
}

// A DOOR.SYS of 52 lines, as its documented form has them, for Jane Doe
// (alias Jane) at 57600 with ANSI, `minutes` left; `changes` replace lines
// by their numbers.
std::vector<std::string> DoorSys(std::vector<std::pair<size_t, std::string>> changes = {}) {
  std::vector<std::string> lines = {"COM1:",
                                    "57600",
                                    "8",
                                    "1",
                                    "115200",
                                    "Y",
                                    "N",
                                    "Y",
                                    "Y",
                                    "Jane Doe",
                                    "Springfield, OR",
                                    "503-555-1234",
                                    "503-555-4321",
                                    "SECRET",
                                    "110",
                                    "12",
                                    "01/01/26",
                                    "3600",
                                    "60",
                                    "GR",
                                    "24",
                                    "Y",
                                    "1,2,3",
                                    "1",
                                    "12/31/99",
                                    "7",
                                    "Z",
                                    "0",
                                    "0",
                                    "0",
                                    "9999",
                                    "01/01/80",
                                    "/bbs/main/",
                                    "/bbs/gen/",
                                    "Sam Sysop",
                                    "Jane",
                                    "00:00",
                                    "Y",
                                    "N",
                                    "Y",
                                    "7",
                                    "0",
                                    "01/01/26",
                                    "13:00",
                                    "12:00",
                                    "9999",
                                    "0",
                                    "0",
                                    "0",
                                    "None",
                                    "0",
                                    "0"};
  // Numbers count from 1, as in the reader's errors, so {36, ""} empties lines[35], the alias. The
  // index is not checked: a number must be from 1 to 52.
  for (auto& [number, text] : changes) lines[number - 1] = text;
  return lines;
}

std::vector<std::string> FirstOf(std::vector<std::string> lines, size_t count) {
  lines.resize(count);
  return lines;
}

std::vector<std::string> Door32(std::vector<std::pair<size_t, std::string>> changes = {}) {
  std::vector<std::string> lines = {
      "2", "5", "38400", "Mystic BBS 1.12", "7", "Jane Doe", "Jane", "100", "60", "1", "3"};
  for (auto& [number, text] : changes) lines[number - 1] = text;
  return lines;
}

TEST(BoardDropFileTest, FormatsAreToldByNameInAnyCase) {
  EXPECT_EQ(FormatByName("DOOR32.SYS"), DropFormat::kDoor32Sys);
  EXPECT_EQ(FormatByName("door32.sys"), DropFormat::kDoor32Sys);
  EXPECT_EQ(FormatByName("Door.Sys"), DropFormat::kDoorSys);
  for (std::string_view name : {"DORINFO1.DEF", "dorinfo1.def", "DORINFOA.DEF", "DORINFO0.DEF"})
    EXPECT_EQ(FormatByName(name), DropFormat::kDorinfo) << name;
  // Two digits, no digit, something after the extension, an unknown name and an empty one all give
  // nothing. A file so named can still be read, as ReadBoardDropFile then goes by its first line.
  for (std::string_view name : {"DORINFO10.DEF", "DORINFO.DEF", "DOOR.SYS.BAK", "CHAIN.TXT", ""})
    EXPECT_EQ(FormatByName(name), std::nullopt) << name;
}

// Each board's file, as its documented format or the board itself writes
// it, and the door's twelve lines made of it.
TEST(BoardDropFileTest, EveryBoardsFileGivesTheDoorItsTwelveLines) {
  const struct {
    const char* what;
    std::string name;
    std::string bytes;
    Twelve dorinfo;
    // Set for comm type 2 alone: the serial case has 5 on its handle line and still expects
    // nothing. A handle of -1 is kept, so it stays different from no handle at all.
    std::optional<long> socket;
  } cases[] = {
      {"DOOR32.SYS of a telnet caller: the handle before the real name, no sysop or location",
       "DOOR32.SYS",
       Lines(Door32()),
       {"Mystic BBS 1.12", "", "", "COM1", "38400", "0", "Jane", "", "", "1", "100", "60"},
       5},
      {"DOOR32.SYS with LF line ends, no handle name, local",
       "door32.sys",
       Lines(Door32({{1, "0"}, {2, "0"}, {7, ""}, {10, "2"}}), "\n"),
       {"Mystic BBS 1.12", "", "", "COM0", "0", "0", "Jane", "Doe", "", "2", "100", "60"},
       {}},
      {"DOOR32.SYS the board wrote with handle -1",
       "DOOR32.SYS",
       Lines(Door32({{2, "-1"}})),
       {"Mystic BBS 1.12", "", "", "COM1", "38400", "0", "Jane", "", "", "1", "100", "60"},
       -1},
      {"DOOR32.SYS serial, rate 0, RIP: a caller on the line, rate 38400, ANSI",
       "DOOR32.SYS",
       Lines(Door32({{1, "1"}, {3, "0"}, {10, "3"}, {11, ""}})),
       {"Mystic BBS 1.12", "", "", "COM1", "38400", "0", "Jane", "", "", "1", "100", "60"},
       {}},
      {"DOOR32.SYS without its unused node line, MaxGfx",
       "DOOR32.SYS",
       Lines({"2", "4", "115200", "Synchronet 3.20", "1", "Mary Ann Smith", "", "90", "45", "4"}),
       {"Synchronet 3.20", "", "", "COM1", "115200", "0", "Mary", "Ann Smith", "", "1", "90", "45"},
       4},
      {"DOOR.SYS of 52 lines: the alias, the location and the sysop",
       "DOOR.SYS",
       Lines(DoorSys()),
       {"", "Sam", "Sysop", "COM1", "57600", "0", "Jane", "", "Springfield, OR", "1", "110", "60"},
       {}},
      {"DOOR.SYS of the old 31 lines: no alias and no sysop",
       "door.sys",
       Lines(FirstOf(DoorSys(), 31)),
       {"", "", "", "COM1", "57600", "0", "Jane", "Doe", "Springfield, OR", "1", "110", "60"},
       {}},
      {"DOOR.SYS local, no graphics",
       "DOOR.SYS",
       Lines(DoorSys({{1, "COM0:"}, {2, "0"}, {20, "NG"}, {36, ""}})),
       {"", "Sam", "Sysop", "COM0", "0", "0", "Jane", "Doe", "Springfield, OR", "0", "110", "60"},
       {}},
      {"DOOR.SYS with rate 0 on a port: the locked rate",
       "DOOR.SYS",
       Lines(DoorSys({{2, "0"}, {20, "7E"}})),
       {"", "Sam", "Sysop", "COM1", "115200", "0", "Jane", "", "Springfield, OR", "0", "110", "60"},
       {}},
      {"ENiGMA's DORINFO: the user name twice, AVATAR",
       "DORINFO1.DEF",
       Lines({"Demo Board", "Sam", "Sysop", "COM1", "57600", "0", "jane", "jane", "Springfield",
              "2", "10", "60"}),
       {"Demo Board", "Sam", "Sysop", "COM1", "57600", "0", "jane", "jane", "Springfield", "2",
        "10", "60"},
       {}},
      {"WWIV's dorinfo1.def: the sysop's whole name, line 3 empty, the rate and settings",
       "dorinfo1.def",
       Lines({"Demo Board", "Sam Sysop", "", "COM1", "38400 BAUD,N,8,1", "0", "JANE", "DOE",
              "Springfield", "1", "10", "60", "-1"}),
       {"Demo Board", "Sam Sysop", "", "COM1", "38400 BAUD,N,8,1", "0", "JANE", "DOE",
        "Springfield", "1", "10", "60"},
       {}},
      {"a DOOR32.SYS by another name, known by its first line",
       "drop.txt",
       Lines(Door32()),
       {"Mystic BBS 1.12", "", "", "COM1", "38400", "0", "Jane", "", "", "1", "100", "60"},
       5},
      {"a DOOR.SYS by another name, known by its COM1: line",
       "NODE3.SYS",
       Lines(DoorSys()),
       {"", "Sam", "Sysop", "COM1", "57600", "0", "Jane", "", "Springfield, OR", "1", "110", "60"},
       {}},
      {"a DORINFO whose last line has no line end",
       "DORINFO2.DEF",
       Lines({"B", "S", "S", "COM1", "2400", "0", "J", "D", "X", "1", "10"}) + "60",
       {"B", "S", "S", "COM1", "2400", "0", "J", "D", "X", "1", "10", "60"},
       {}},
      {"a DOS end-of-file byte after the lines",
       "DOOR32.SYS",
       Lines(Door32()) + "\x1a",
       {"Mystic BBS 1.12", "", "", "COM1", "38400", "0", "Jane", "", "", "1", "100", "60"},
       5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    DropReading reading = ReadBoardDropFile(c.name, c.bytes);
    // ASSERT, since the next lines read through `call`, which must hold a value for that. A
    // failure here ends the whole test, so later cases do not run.
    ASSERT_TRUE(reading.call) << reading.error;
    EXPECT_EQ(reading.call->dorinfo, c.dorinfo);
    EXPECT_EQ(reading.call->socket_handle, c.socket);
  }
}

TEST(BoardDropFileTest, TheDoorsLinesAreTwelveCrLfLines) {
  Twelve lines = {"B", "", "", "COM1", "2400", "0", "Jane", "", "", "1", "5", "60"};
  EXPECT_EQ(DorinfoBytes(lines),
            "B\r\n\r\n\r\nCOM1\r\n2400\r\n0\r\nJane\r\n\r\n\r\n1\r\n5\r\n60\r\n");
}

// A file the launcher cannot stand behind is refused whole, with the line
// and the field it is about.
TEST(BoardDropFileTest, ABadFileIsRefusedNamingWhatIsWrong) {
  // One more than kLongestDropLine, so the shortest line that must be refused.
  std::string long_line(256, 'x');
  const struct {
    const char* what;
    std::string name;
    // The binary case passes its length, 12, because the literal holds zero bytes, at the first of
    // which a string made without it would stop. It has only three lines, yet the error expected
    // is about control bytes, so those are reported ahead of missing lines.
    std::string bytes;
    std::string error;
  } cases[] = {
      {"empty", "DOOR32.SYS", "", "empty"},
      {"only a DOS end-of-file byte", "DORINFO1.DEF", "\x1a", "empty"},
      {"truncated", "DOOR32.SYS", Lines({"2", "5", "38400", "Mystic"}),
       "only 4 lines, where a DOOR32.SYS needs 10"},
      {"cut short in the middle of a line", "DOOR.SYS", Lines(FirstOf(DoorSys(), 18)) + "6",
       "only 19 lines, where a DOOR.SYS needs 20"},
      {"binary", "DOOR32.SYS", std::string("2\r\n5\r\n\0\0\x7f\x01\r\n", 12),
       "line 3 (the line rate) holds control bytes"},
      {"a name with an escape code", "DOOR32.SYS", Lines(Door32({{7, "Jane\x1b[2J"}})),
       "line 7 (the user's handle) holds control bytes"},
      {"a CR inside a line", "DORINFO1.DEF",
       Lines({"B", "S", "S", "COM1", "2400", "0", "Ja\rne", "D", "X", "1", "10", "60"}),
       "line 7 (the caller's first name) holds control bytes"},
      {"a tab in a line the door does not use", "DOOR.SYS", Lines(DoorSys({{14, "se\tcret"}})),
       "line 14 holds control bytes"},
      {"an over-long line", "DOOR.SYS", Lines(DoorSys({{11, long_line}})),
       "line 11 (the user's location) is longer than 255 characters"},
      {"an unknown comm type", "DOOR32.SYS", Lines(Door32({{1, "5"}})),
       "line 1 (the comm type) is not 0 (local), 1 (serial) or 2 (telnet)"},
      {"a handle that is no number", "DOOR32.SYS", Lines(Door32({{2, "socket"}})),
       "line 2 (the comm handle) is not a number"},
      {"a negative rate", "DOOR32.SYS", Lines(Door32({{3, "-2400"}})),
       "line 3 (the line rate) is not a number of 0 or more"},
      {"minutes past 32 bits", "DOOR32.SYS", Lines(Door32({{9, "99999999999"}})),
       "line 9 (the minutes left) is not a number"},
      {"no name at all", "DOOR32.SYS", Lines(Door32({{6, " "}, {7, ""}})),
       "lines 6 and 7 (the user's names) are empty"},
      {"DOOR.SYS without its port", "DOOR.SYS", Lines(DoorSys({{1, "LOCAL"}})),
       "line 1 (the comm port) is not COMn:"},
      {"DOOR.SYS without a name", "DOOR.SYS", Lines(DoorSys({{10, ""}, {36, ""}})),
       "line 10 (the user's full name) is empty"},
      {"DOOR.SYS with words for the security level", "DOOR.SYS", Lines(DoorSys({{15, "high"}})),
       "line 15 (the security level) is not a number"},
      {"a DORINFO without the caller's name", "DORINFO1.DEF",
       Lines({"B", "S", "S", "COM1", "2400", "0", "", "D", "X", "1", "10", "60"}),
       "line 7 (the caller's first name) is empty"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    DropReading reading = ReadBoardDropFile(c.name, c.bytes);
    // EXPECT is enough, as nothing here reads through `call`: a case that fails does not stop the
    // ones after it.
    EXPECT_FALSE(reading.call);
    EXPECT_EQ(reading.error, c.error);
  }
}

}  // namespace
}  // namespace zorpy
