/*
 * Feeds drop files to the parser as strings, and to ReadDropFile as real files in a temporary
 * directory, then checks the CallerInfo that comes out. Many cases start from kLocalFile, replace
 * a few lines by index, join them with Lines and parse, so a changed field can be traced to its
 * line. The ReadDropFile cases also inject faults at open or read, and look at LastError, the
 * thrown ProgramEnd, the console reports and the number of file calls.
 */
#include "io/drop_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "io/program_end.h"
#include "testing/faulty_files.h"
#include "testing/test_run.h"
#include "testing/test_temp_dir.h"

namespace zorpy {
namespace {

// A drop file of the given lines, each ended by CR LF.
std::string Lines(const std::vector<std::string>& lines,
                  const std::string& end = "\r\n") {
  std::string file;
  // The last line gets its end too, so a test of a file without one has to cut it off.
  for (const std::string& line : lines) file += line + end;
  return file;
}

const std::vector<std::string> kLocalFile = {
    "THE DEMO BOARD", "demo", "SYSOP",           "COM0", "0",   "0",
    "JANE",           "DOE",  "SPRINGFIELD, IL", "1",    "100", "60"};

CallerInfo Parse(std::string_view contents) {
  CallerInfo info;
  ParseDropFile(contents, &info);
  return info;
}

TEST(DropFileTest, ATwelveLineFileFillsEveryField) {
  CallerInfo info = Parse(Lines(kLocalFile));
  EXPECT_EQ(info.BbsName, "The Demo Board");
  EXPECT_EQ(info.SysopName, "Demo Sysop");
  EXPECT_EQ(info.ComPort, 0);
  EXPECT_EQ(info.BaudRate, 0);
  EXPECT_EQ(info.CallerName, "Jane Doe");
  // Proper-casing treats the state as any other word, so IL becomes Il.
  EXPECT_EQ(info.CallerLocation, "Springfield, Il");
  EXPECT_EQ(info.Emulation, 1);
  EXPECT_EQ(info.SecurityLevel, 100);
  EXPECT_EQ(info.TimeLeft, 3600);
}

TEST(DropFileTest, LineEndsOfLfAloneAndCtrlZ) {
  EXPECT_EQ(Parse(Lines(kLocalFile, "\n")).TimeLeft, 3600);
  EXPECT_EQ(Parse(Lines(kLocalFile, "\n")).CallerName, "Jane Doe");
  // No line end after the last line.
  std::string file = Lines(kLocalFile);
  file.resize(file.size() - 2);
  EXPECT_EQ(Parse(file).TimeLeft, 3600);
  // Ctrl-Z ends the file, even inside a line.
  file = Lines({"BOARD", "A", "B", "COM2", "2400", "0", "JO"}) + "\x1a" +
         Lines({"X", "1", "5", "60"});
  CallerInfo info = Parse(file);
  EXPECT_EQ(info.CallerName, "Jo");
  EXPECT_EQ(info.CallerLocation, "");
  EXPECT_EQ(info.TimeLeft, 0);
  // Octal 032 is Ctrl-Z.
  EXPECT_EQ(Parse(Lines({"BOARD", "A", "B", "COM2", "24\03200"})).BaudRate, 24);
  // A CR alone is no line end (and, as a control byte, no part of the
  // field); a CR before the end of the file is dropped.
  EXPECT_EQ(Parse("NAME\rMORE\r\n").BbsName, "Namemore");
  EXPECT_EQ(Parse("NAME\r").BbsName, "Name");
}

TEST(DropFileTest, FieldsFromLineContents) {
  struct Case {
    int line;  // 1 to 12
    std::string text;
    // A pointer to member, so that one loop can check whichever numeric field the line feeds.
    int32_t CallerInfo::*field;
    int32_t value;
  };
  // The rate is cut at its first space, so "2400 N81" gives 2400 but " 2400" leaves an empty text
  // and 0. The level is not cut, and the space in "10 " makes it 0. Minutes wrap when multiplied:
  // 35791395 * 60 is 2147483700, past the 32-bit maximum, and becomes -2147483596.
  const Case cases[] = {
      {4, "COM2", &CallerInfo::ComPort, 2},
      {4, "COM10", &CallerInfo::ComPort, 1},  // only the fourth character
      {4, "COM", &CallerInfo::ComPort, 0},
      {4, "", &CallerInfo::ComPort, 0},
      {4, "COMx", &CallerInfo::ComPort, 0},
      {5, "2400 N81", &CallerInfo::BaudRate, 2400},
      {5, "0 N81", &CallerInfo::BaudRate, 0},
      {5, "38400", &CallerInfo::BaudRate, 38400},
      {5, "38400 BAUD,N,8,1", &CallerInfo::BaudRate, 38400},  // as a real board writes it
      {5, " 2400", &CallerInfo::BaudRate, 0},
      {5, "2400BPS", &CallerInfo::BaudRate, 0},
      {11, "255", &CallerInfo::SecurityLevel, 255},
      {11, "-5", &CallerInfo::SecurityLevel, -5},
      {11, "10 ", &CallerInfo::SecurityLevel, 0},
      {12, "0", &CallerInfo::TimeLeft, 0},
      {12, "", &CallerInfo::TimeLeft, 0},
      {12, "none", &CallerInfo::TimeLeft, 0},
      {12, "1000", &CallerInfo::TimeLeft, 60000},
      {12, "-3", &CallerInfo::TimeLeft, -180},
      // Wraps as 32-bit arithmetic does.
      {12, "2147483647", &CallerInfo::TimeLeft, -60},
      {12, "35791395", &CallerInfo::TimeLeft, 2147483700 - 4294967296},
  };
  for (const Case& c : cases) {
    std::vector<std::string> lines = kLocalFile;
    lines[c.line - 1] = c.text;
    EXPECT_EQ(Parse(Lines(lines)).*c.field, c.value)
        << "line " << c.line << " \"" << c.text << "\"";
  }
}

TEST(DropFileTest, EmulationIsTheLowByteOfTheGraphicsLine) {
  struct Case {
    std::string text;
    uint8_t emulation;
  };
  // The number is masked, not clamped: 257 & 0xFF is 1 and -1 gives 255. Text that is no plain
  // number, such as "1 ", counts as 0.
  const Case cases[] = {{"0", 0}, {"1", 1}, {"2", 2},   {"1 ", 0},
                        {"", 0},  {"x", 0}, {"257", 1}, {"-1", 255}};
  for (const Case& c : cases) {
    std::vector<std::string> lines = kLocalFile;
    lines[9] = c.text;
    EXPECT_EQ(Parse(Lines(lines)).Emulation, c.emulation) << c.text;
  }
}

TEST(DropFileTest, NamesAreJoinedThenCutAndProperCased) {
  struct Case {
    std::string first, last, name;
  };
  // The cut comes after the join and counts the space: 30 + 1 + 10 characters cut to 35 leave four
  // of the last name, and a first name of 40 leaves none. An empty first name still gets the
  // space, since FullName tests only the last.
  const Case cases[] = {
      {"JOHN", "O'REILLY-SMITH", "John O'Reilly-Smith"},
      {"angus", "McDONALD", "Angus Mcdonald"},
      {"JANE", "", "Jane"},             // no trailing space
      {" JANE", "DOE ", " Jane Doe "},  // not trimmed
      {"", "DOE", " Doe"},
      {std::string(30, 'A'), std::string(10, 'B'),
       "A" + std::string(29, 'a') + " B" + std::string(3, 'b')},
      {std::string(40, 'A'), "B", "A" + std::string(34, 'a')},
  };
  for (const Case& c : cases) {
    std::vector<std::string> lines = kLocalFile;
    lines[1] = c.first;
    lines[2] = c.last;
    lines[6] = c.first;
    lines[7] = c.last;
    CallerInfo info = Parse(Lines(lines));
    EXPECT_EQ(info.CallerName, c.name) << c.first << "|" << c.last;
    EXPECT_EQ(info.SysopName, c.name) << c.first << "|" << c.last;
  }
  std::vector<std::string> lines = kLocalFile;
  // "1ST CHOICE " takes 11 of the 35 characters, which leaves room for 24 of the 40 X's.
  lines[0] = "1ST CHOICE " + std::string(40, 'X');
  // The location field is narrower than the names: 30 of these 40 are kept.
  lines[8] = std::string(40, 'y');
  CallerInfo info = Parse(Lines(lines));
  EXPECT_EQ(info.BbsName, "1st Choice X" + std::string(23, 'x'));
  EXPECT_EQ(info.CallerLocation, "Y" + std::string(29, 'y'));
}

TEST(DropFileTest, ShortFilesLeaveTheRestEmpty) {
  CallerInfo info = Parse("");
  EXPECT_EQ(info.BbsName, "");
  EXPECT_EQ(info.SysopName, "");  // read as an empty line, like the rest
  EXPECT_EQ(info.CallerName, "");
  EXPECT_EQ(info.TimeLeft, 0);

  std::vector<std::string> seven(kLocalFile.begin(), kLocalFile.begin() + 7);
  info = Parse(Lines(seven));
  EXPECT_EQ(info.CallerName, "Jane");
  EXPECT_EQ(info.CallerLocation, "");
  EXPECT_EQ(info.Emulation, 0);
  EXPECT_EQ(info.TimeLeft, 0);

  // Lines after the twelfth are not read.
  std::vector<std::string> more = kLocalFile;
  more.push_back("EXTRA");
  more.push_back(std::string(100000, 'z'));
  EXPECT_EQ(Parse(Lines(more)).TimeLeft, 3600);
}

TEST(DropFileTest, ALongLineIsCutAndTheRestSkipped) {
  std::vector<std::string> lines = kLocalFile;
  // Past 256 held bytes the parser only notes that the line was cut, but it still looks for the
  // LF, so the following lines keep their numbers.
  lines[6] = std::string(1 << 20, 'q');  // a 1 MB first name
  CallerInfo info = Parse(Lines(lines));
  EXPECT_EQ(info.CallerName, "Q" + std::string(34, 'q'));
  EXPECT_EQ(info.CallerLocation, "Springfield, Il");  // the next line is next
  EXPECT_EQ(info.TimeLeft, 3600);

  // A line keeps its first 255 characters, whatever comes after them.
  struct Case {
    std::string text;
    int32_t level;
  };
  const std::string spaces(254, ' ');
  // After 254 spaces the 7 is character 255, the last one kept; one more space pushes it out and
  // the level is 0. The parser holds a 256th byte so that it can drop the CR of a line of exactly
  // 255. In the "7\r" case that byte is the text's own CR, the second CR marks the line as cut,
  // and the trim to 255 removes the held one.
  const Case cases[] = {
      {spaces + "7", 7},  // 255 characters: its CR LF is no part of it
      {spaces.substr(1) + "7", 7},
      {spaces + "7x", 7},
      {spaces + "7\r", 7},
      {spaces + "7" + std::string(1 << 20, 'x'), 7},
      {spaces + " 7", 0},
  };
  for (const Case& c : cases) {
    lines = kLocalFile;
    lines[10] = c.text;
    info = Parse(Lines(lines));
    EXPECT_EQ(info.SecurityLevel, c.level) << c.text.size();
    EXPECT_EQ(info.TimeLeft, 3600) << c.text.size();
  }
}

TEST(DropFileTest, BinaryGarbageNeverCrashes) {
  std::string garbage;
  // A fixed seed gives the same bytes on every run, so a failure can be repeated.
  uint32_t seed = 12345;
  for (int i = 0; i < 200000; ++i) {
    seed = seed * 1103515245u + 12345u;
    // Takes the top byte, because the low bits of such a generator repeat after short periods.
    garbage += static_cast<char>(seed >> 24);
  }
  // Ten starting points, 0 to 180099, each put different bytes into the first lines.
  for (size_t start = 0; start < garbage.size(); start += 20011) {
    CallerInfo info = Parse(std::string_view(garbage).substr(start));
    EXPECT_LE(info.BbsName.size(), kNameWidth);
    EXPECT_LE(info.SysopName.size(), kNameWidth);
    EXPECT_LE(info.CallerName.size(), kNameWidth);
    EXPECT_LE(info.CallerLocation.size(), kLocationWidth);
    for (const std::string* field :
         {&info.BbsName, &info.SysopName, &info.CallerName, &info.CallerLocation})
      for (char c : *field) {
        uint8_t byte = static_cast<uint8_t>(c);
        EXPECT_TRUE(byte >= 32 && byte != 127 && byte != 255) << int(byte);
      }
  }
  // Built by count, as a literal would end at its first NUL. The line is cut to 255 NULs, and
  // TextField then drops them all.
  std::string nuls(300, '\0');
  EXPECT_EQ(Parse(nuls + "\r\n").BbsName, "");
}

TEST(DropFileTest, TextFieldsLoseTheirControlBytesBeforeCasingAndCutting) {
  // The width case shows the order: cutting 20 BELs and 40 B's to 35 first would leave only 15
  // B's, not 35. A dropped byte does not split a word for casing either, hence "Ownedjane". The
  // DEL literal is in two pieces because \x7f would otherwise take the A as a hex digit.
  struct Case {
    const char* what;
    std::string line, field;  // the caller's first name, as sent and as kept
  } cases[] = {
      {"a title-setting code", "\x1b]0;owned\x07JANE", "]0;Ownedjane"},
      {"a colour code", "\x1b[5;31mJANE", "[5;31mjane"},
      {"telnet bytes", "JA\xff\xf4NE", "Ja\xf4ne"},
      {"DEL, TAB and BS", "J\x7f" "A\tN\bE", "Jane"},
      {"cut to the width after dropping", std::string(20, '\x07') + std::string(40, 'B'),
       "B" + std::string(34, 'b')},
      {"CP437 letters stay", "J\x84NE", "J\x84ne"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> lines = kLocalFile;
    for (size_t field : {0, 1, 6, 8}) lines[field] = c.line;
    // Empty last names make FullName return the first name alone, so one expected text serves all
    // the names.
    lines[2] = lines[7] = "";
    CallerInfo info = Parse(Lines(lines));
    EXPECT_EQ(info.CallerName, c.field) << c.what;
    EXPECT_EQ(info.SysopName, c.field) << c.what;
    EXPECT_EQ(info.BbsName, c.field) << c.what;
    // Cut once more, since the location holds fewer characters than the expected name may have.
    EXPECT_EQ(info.CallerLocation, c.field.substr(0, kLocationWidth)) << c.what;
  }
}

// A run before OpenLink, as start-up reads the drop file: its node directory,
// the files as the door opens them, the sysop's console for the reports.
struct ReadDropFileTest : ::testing::Test, TestRun {
  // These refer into the host of the TestRun base, which is constructed before the members and
  // outlives them.
  const TempDir& dir = host.dir;
  FaultyFiles& faulty = host.files;
  FakeConsoleDevice& console = host.console;
};

TEST_F(ReadDropFileTest, ReadDropFileFindsTheFileIgnoringCase) {
  std::filesystem::create_directory(dir.path() + "/node1");
  dir.Write("node1/DORINFO1.DEF", Lines(kLocalFile));
  dir.Write("dorinfo1.def", Lines(kLocalFile, "\n"));
  // An arbitrary mark, to show that a successful read does not clear LastError.
  io.state.LastError = 77;

  ReadDropFile(io, &config.info, "");
  EXPECT_EQ(io.info.CallerName, "Jane Doe");
  EXPECT_EQ(io.info.TimeLeft, 3600);
  EXPECT_EQ(io.state.LastError, 77);  // untouched on success

  // Emptied so that the next values can only come from the file in node1.
  config.info = CallerInfo{};
  // The directory is put before the name as it stands, so it needs its own slash.
  ReadDropFile(io, &config.info, "node1/");
  EXPECT_EQ(io.info.BbsName, "The Demo Board");
}

TEST_F(ReadDropFileTest, ReadDropFileThatCannotBeOpenedChangesNoField) {
  config.info.CallerName = "Before";

  ReadDropFile(io, &config.info, "");
  EXPECT_EQ(io.state.LastError, kFileNotFound);
  EXPECT_EQ(io.info.CallerName, "Before");
  // What the record held before the call; parsing even an empty file would have replaced it with
  // an empty name.
  EXPECT_EQ(io.info.SysopName, "SysOp");
  EXPECT_TRUE(console.reports.empty());
}

// A drop file that is there but cannot be opened is no missing one: the
// cause's DOS error number ends the run, never "not found".
TEST(ReadDropFileKindsTest, AnOpenThatFailsForAnotherCauseEndsTheRunWithItsNumber) {
  const struct {
    int error;
    int code;
  } cases[] = {{EMFILE, 4}, {ENFILE, 4}, {EACCES, 5}, {ELOOP, 5}, {EIO, 100}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    TestRun run;
    Layer& io = run.io;
    run.host.dir.Write("DORINFO1.DEF", Lines(kLocalFile));
    // The file exists, so the injected error is the sole reason the open fails.
    run.host.files.Fail(FileCall::kOpen, "DORINFO1.DEF", c.error);
    run.config.info.CallerName = "Before";
    // Stays -1 if nothing is thrown, which matches no expected code.
    int code = -1;
    try {
      ReadDropFile(io, &run.config.info, "");
    } catch (const ProgramEnd& end) {
      code = end.exit_code;
    }
    EXPECT_EQ(code, c.code);
    EXPECT_NE(io.state.LastError, kFileNotFound);
    EXPECT_EQ(io.info.CallerName, "Before");
    const std::vector<std::string>& reports = run.host.console.reports;
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0], "* Error " + std::to_string(c.code) + " opening DORINFO1.DEF: " +
                              std::strerror(c.error) + " - Program Aborted!");
  }
}

TEST(ReadDropFileKindsTest, ADropFileThatIsNoRegularFileIsNotFound) {
  // Each would hold the door in open() or in reading for ever.
  const std::function<void(const std::string&)> makers[] = {
      [](const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0644), 0); },
      [](const std::string& path) { ASSERT_EQ(symlink("/dev/zero", path.c_str()), 0); },
      [](const std::string& path) { ASSERT_EQ(mkdir(path.c_str(), 0755), 0); },
  };
  for (const auto& make : makers) {
    TestRun run;
    Layer& io = run.io;
    make(run.host.dir.path() + "/DORINFO1.DEF");
    run.config.info.CallerName = "Before";
    ReadDropFile(io, &run.config.info, "");
    EXPECT_EQ(io.state.LastError, kFileNotFound);
    EXPECT_EQ(io.info.CallerName, "Before");
  }
}

TEST_F(ReadDropFileTest, AReadErrorAfterOpeningEndsTheRun) {
  dir.Write("DORINFO1.DEF", Lines(kLocalFile));
  faulty.Fail(FileCall::kRead, "DORINFO1.DEF", EIO);

  try {
    ReadDropFile(io, &config.info, "");
    FAIL() << "no ProgramEnd";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.exit_code, 100);
  }
  // Still empty because Fill runs only after reading has finished, so a failed read leaves no
  // half-filled record.
  EXPECT_EQ(io.info.CallerName, "");
  // The throw skips ReadDropFile's own Close, so this one close has to come from destroying the
  // file during unwinding.
  EXPECT_EQ(faulty.Calls(FileCall::kClose, "DORINFO1.DEF"), 1);
  ASSERT_EQ(console.reports.size(), 1u);
  EXPECT_NE(console.reports[0].find("100"), std::string::npos);
  EXPECT_NE(console.reports[0].find("DORINFO1.DEF"), std::string::npos);
}

TEST_F(ReadDropFileTest, ReadDropFileStopsReadingAfterTheTwelfthLine) {
  std::string huge = Lines(kLocalFile) + std::string(4 << 20, 'z');
  dir.Write("DORINFO1.DEF", huge);
  ReadDropFile(io, &config.info, "");
  EXPECT_EQ(io.info.TimeLeft, 3600);
  // The twelve lines fit in the first 4096-byte buffer; Take then returns false and the loop ends
  // with the 4 MB tail unread.
  EXPECT_LE(faulty.Calls(FileCall::kRead), 2);

  // One endless first line: only its first 64 KB are read.
  dir.Write("DORINFO1.DEF", std::string(4 << 20, 'z'));
  // Calls are counted over the whole test, so the second read is measured as a difference.
  int before = faulty.Calls(FileCall::kRead);
  ReadDropFile(io, &config.info, "");
  // 64 KB in buffers of 4096 bytes makes 16 reads; no line ever ends here, so only the byte limit
  // stops the loop.
  EXPECT_LE(faulty.Calls(FileCall::kRead) - before, 16);
}

}  // namespace
}  // namespace zorpy
