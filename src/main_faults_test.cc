// Faults as a sysop meets them, on the real binary: a node directory the
// door may not write, a file-size limit reached in the log and in a save, a
// caller flooding every prompt with noise, and a caller hanging up in the
// middle of a display file. Each ends as it should: its exit code and
// report, the files as they were or whole, no crash.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "testing/test_caller.h"
#include "testing/test_door_process.h"
#include "testing/test_temp_dir.h"
#include "wall/one_liner_files.h"

namespace zorpy {
namespace {

namespace fs = std::filesystem;

constexpr int kNobody = 65534;

// The one-liner on the wall before each test.
const Writing kEarlier{"9", "The one before", false, false};

struct FaultTest : ::testing::Test {
  void SetUp() override { node.Write("DORINFO1.DEF", DropFile()); }
  // A directory closed to its owner could not be removed.
  void TearDown() override { fs::permissions(node.path(), fs::perms::owner_all); }
  void PutEarlierOneLiner() {
    OneLinerEntry entry = EntryFor(kEarlier);
    node.Write("ZORPY1.DAT", DatFileBytes(entry));
    node.Write("ZORPY1.ANS", AnsFileBytes(entry));
    node.Write("ZORPY1.ASC", AscFileBytes(entry));
  }
  void ExpectEarlierOneLiner() {
    OneLinerEntry entry = EntryFor(kEarlier);
    EXPECT_EQ(node.Read("ZORPY1.DAT"), DatFileBytes(entry));
    EXPECT_EQ(node.Read("ZORPY1.ANS"), AnsFileBytes(entry));
    EXPECT_EQ(node.Read("ZORPY1.ASC"), AscFileBytes(entry));
  }
  // The names in the node directory that are not the door's own files.
  std::vector<std::string> Strays() const {
    std::vector<std::string> strays;
    for (const std::string& name : node.List())
      if (!name.starts_with("ZORPY1.") && name != "DORINFO1.DEF") strays.push_back(name);
    return strays;
  }
  static std::string StartLine(const std::string& log, size_t from) {
    size_t end = log.find("\r\n", from);
    return end == std::string::npos ? log.substr(from) : log.substr(from, end + 2 - from);
  }

  TempDir node;
};

// The door run so that it cannot write the node directory: as an
// unprivileged user when the tests run as root, who may write anywhere.
struct LockedOut {
  DoorOptions options;
  std::string binary = ZORPY_BINARY;
  std::string skip;  // why it cannot be done here, if it cannot
};

LockedOut LockOut(const TempDir& node, const TempDir& bin) {
  LockedOut out;
  out.options.keep_errors = true;
  if (geteuid() != 0) {
    fs::permissions(node.path(), fs::perms(0555));
    return out;
  }
  // The user must reach the node directory and a copy of the binary.
  for (fs::path at = fs::path(node.path()).parent_path(); at != at.root_path();
       at = at.parent_path()) {
    struct stat st;
    if (stat(at.c_str(), &st) != 0 || !(st.st_mode & S_IXOTH))
      out.skip = at.string() + " is closed to an unprivileged user";
  }
  out.binary = bin.path() + "/zorpy";
  fs::copy_file(ZORPY_BINARY, out.binary);
  fs::permissions(out.binary, fs::perms(0755));
  fs::permissions(bin.path(), fs::perms(0755));
  fs::permissions(node.path(), fs::perms(0755));
  out.options.user = kNobody;
  out.options.group = kNobody;
  return out;
}

TEST_F(FaultTest, ANodeDirectoryTheDoorCannotWriteEndsItWithError5AndAReport) {
  TempDir bin;
  LockedOut out = LockOut(node, bin);
  if (!out.skip.empty()) GTEST_SKIP() << out.skip;
  DoorProcess door(out.binary, node.path(), {}, out.options);
  EXPECT_EQ(door.WaitForExit(kPromptTimeoutMs), 5) << door.Ending() << door.errors();
  EXPECT_EQ(door.errors(), "* Error 5 opening ZORPY1.LOG: Permission denied - Program Aborted!\n");
  EXPECT_EQ(door.received(), "") << "the caller was never greeted";
  EXPECT_TRUE(door.LineUp());
  EXPECT_EQ(node.List(), std::vector<std::string>{"DORINFO1.DEF"});
}

TEST_F(FaultTest, ASaveIntoADirectoryTheDoorCannotWriteLeavesTheWallAsItWas) {
  PutEarlierOneLiner();
  node.Write("ZORPY1.LOG", "x\r\n");
  fs::permissions(node.path() + "/ZORPY1.LOG", fs::perms(0666));
  TempDir bin;
  LockedOut out = LockOut(node, bin);
  if (!out.skip.empty()) GTEST_SKIP() << out.skip;
  DoorProcess door(out.binary, node.path(), {}, out.options);
  Caller caller(door);
  EXPECT_TRUE(caller.ArriveWithAnsi() && caller.Write({"12", "Never saved", false, false}))
      << caller.failure();
  EXPECT_EQ(door.WaitForExit(kPromptTimeoutMs), 5) << door.Ending() << door.errors();
  EXPECT_EQ(door.errors(), "* Error 5 opening ZORPY1.LCK: Permission denied - Program Aborted!\n");
  EXPECT_TRUE(door.LineUp()) << "the board gets the line back";
  ExpectEarlierOneLiner();
  EXPECT_EQ(Strays(), std::vector<std::string>{});
  // The save's lines, then that it failed and why, then how the visit ended.
  std::vector<std::string> lines = UntimedLines(node.Read("ZORPY1.LOG"));
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[2], "##:## - Jane Doe has Written a New ZoRpY/*/oNE \bliNEr..");
  EXPECT_EQ(lines[3], "Never saved");
  EXPECT_EQ(lines[4], "##:## - The New ZoRpY/*/oNE \bliNEr was NOT Saved! * Error # opening "
                      "ZORPY#.LCK: Permission denied");
  EXPECT_EQ(lines[5], "##:## - FILE ERROR! * Error # opening ZORPY#.LCK: Permission denied - "
                      "Program Aborted!");
}

TEST_F(FaultTest, AFileSizeLimitReachedInTheLogEndsWith101AndNoLineTorn) {
  node.Write("ZORPY1.LOG", "x\r\n");
  DoorOptions options;
  options.keep_errors = true;
  // Room for the start line (74 bytes) and not for the read line (46).
  options.file_size_limit = 100;
  DoorProcess door(ZORPY_BINARY, node.path(), {}, options);
  Caller caller(door);
  EXPECT_TRUE(caller.ArriveWithAnsi() && caller.Read()) << caller.failure();
  EXPECT_EQ(door.WaitForExit(kPromptTimeoutMs), 101) << door.Ending() << door.errors();
  EXPECT_EQ(door.errors(), "* Error 101 writing ZORPY1.LOG: File too large - Program Aborted!\n");
  std::string log = node.Read("ZORPY1.LOG");
  std::string start = StartLine(log, 3);
  EXPECT_TRUE(start.starts_with("ZoRpY/*/oNE  * Fired Up by Jane Doe at 2400 BPS"));
  EXPECT_EQ(start.size(), 74u);
  EXPECT_EQ(log, "x\r\n" + start) << "the read line is not in the log, not even in part";
}

TEST_F(FaultTest, AFileSizeLimitReachedInASaveEndsWith101AndKeepsTheWall) {
  PutEarlierOneLiner();
  node.Write("ZORPY1.LOG", "x\r\n");
  const Writing writing{"12", "Too big to be saved", false, false};
  constexpr long long kLimit = 400;
  // The log's lines fit; the new ZORPY1.ANS does not.
  ASSERT_GT(AnsFileBytes(EntryFor(writing)).size(), static_cast<size_t>(kLimit));
  DoorOptions options;
  options.keep_errors = true;
  options.sysop_terminal = true;
  options.file_size_limit = kLimit;
  DoorProcess door(ZORPY_BINARY, node.path(), {}, options);
  Caller caller(door);
  EXPECT_TRUE(caller.ArriveWithAnsi() && caller.Write(writing)) << caller.failure();
  EXPECT_EQ(door.WaitForExit(kPromptTimeoutMs), 101) << door.Ending() << door.errors();
  Sysop sysop(door, false);
  EXPECT_TRUE(sysop.Sees("* Error 101 writing ZORPY1.ANS - Program Aborted!"))
      << sysop.failure();
  EXPECT_EQ(door.errors(), "") << "with a terminal, the sysop reads the report there";
  ExpectEarlierOneLiner();
  EXPECT_EQ(Strays(), std::vector<std::string>{}) << "no temporary file is left behind";
  std::vector<std::string> lines = UntimedLines(node.Read("ZORPY1.LOG"));
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[2], "##:## - Jane Doe has Written a New ZoRpY/*/oNE \bliNEr..");
  EXPECT_EQ(lines[3], writing.text);
  EXPECT_EQ(lines[4], "##:## - The New ZoRpY/*/oNE \bliNEr was NOT Saved! * Error ### writing "
                      "ZORPY#.ANS: File too large");
  EXPECT_EQ(lines[5], "##:## - FILE ERROR! * Error ### writing ZORPY#.ANS: File too large - "
                      "Program Aborted!");
  EXPECT_TRUE(node.Read("ZORPY1.LOG").ends_with("\r\n"));
}

// A megabyte of random bytes, none of them one of `keys`, as a telnet
// stream carries them: the byte 255 doubled. It ends in a control byte that
// breaks off any escape sequence it may have begun, which would otherwise
// take the answer that follows as its last byte.
std::string Noise(std::mt19937& random, std::string_view keys) {
  std::string noise;
  noise.reserve((1 << 20) + 1);
  while (noise.size() < (1 << 20)) {
    char byte = static_cast<char>(random() & 0xff);
    if (keys.find(byte) != std::string_view::npos) continue;
    noise += byte;
    if (byte == '\xff') noise += byte;
  }
  return noise + '\x01';
}

TEST_F(FaultTest, AMegabyteOfNoiseAtEveryPromptOfTheComposerChangesNothingItShouldNot) {
  // Each prompt that reads more than one key gets a megabyte of noise
  // without the keys that would answer it, then its answer: the lines
  // are emptied with ^X before the real entry.
  PutEarlierOneLiner();
  std::mt19937 random(7);
  DoorProcess door(ZORPY_BINARY, node.path());
  Caller caller(door);
  auto flood = [&](std::string_view prompt, std::string_view keys, std::string_view answer) {
    if (!caller.Expect(prompt)) return false;
    if (!door.SendAll(Noise(random, keys), 120000)) return false;
    door.Send(answer);
    return true;
  };
  const Writing writing{"12", "Still standing", false, true};
  EXPECT_TRUE(caller.ArriveWithAnsi() && caller.Answer(kMenuPrompt, "w") &&
              flood(kColourPrompt, "\r", "\x18" "12\r") &&
              flood("Characters in Length", "\r", "\x18" "Still standing\r") &&
              flood(kSavePrompt, "yYnN\r", "y") && flood(kAnonymousPrompt, "yYnN", "n") &&
              flood(kCentrePrompt, "yYnN", "y") && caller.Answer(kSavingPrompt, " ") &&
              caller.Read() && caller.Quit())
      << caller.failure();
  EXPECT_EQ(door.WaitForExit(kPromptTimeoutMs), 0) << door.Ending();
  OneLinerEntry entry = EntryFor(writing);
  EXPECT_EQ(node.Read("ZORPY1.DAT"), DatFileBytes(entry));
  EXPECT_EQ(node.Read("ZORPY1.ANS"), AnsFileBytes(entry));
  EXPECT_EQ(node.Read("ZORPY1.ASC"), AscFileBytes(entry));
  std::vector<std::string> lines = UntimedLines(node.Read("ZORPY1.LOG"));
  ASSERT_EQ(lines.size(), 11u);
  EXPECT_EQ(lines[7], CentredText(entry));
}

// Rows of ANSI art, two megabytes of them.
std::string BigMenu() {
  std::string row;
  for (int i = 0; i < 16; ++i)
    row += "\x1b[" + std::to_string(30 + i % 8) + ";" + std::to_string(40 + (i + 3) % 8) +
           "m\xdb\xdb\xb1\xb0";
  row += "\x1b[0m\r\n";
  std::string file;
  while (file.size() < (2 << 20)) file += row;
  return file;
}

TEST_F(FaultTest, ACallerHangingUpInTheMiddleOfADisplayFileEndsTheDoorAsALostCarrier) {
  node.Write("ZORMENU.ANS", BigMenu());
  for (DoorOptions::Line line : {DoorOptions::Line::kSocket, DoorOptions::Line::kPty}) {
    SCOPED_TRACE(line == DoorOptions::Line::kPty ? "pty" : "socket");
    fs::remove(node.path() + "/ZORPY1.LOG");
    DoorOptions options;
    options.line = line;
    options.sysop_terminal = true;
    DoorProcess door(ZORPY_BINARY, node.path(), {}, options);
    Caller caller(door);
    ASSERT_TRUE(caller.ArriveWithAnsi()) << caller.failure();
    size_t from = caller.mark();
    ASSERT_TRUE(door.ReadUntilDone([&] { return door.received().size() > from + 100000; },
                                   kPromptTimeoutMs));
    door.HangUp();
    EXPECT_EQ(door.WaitForExit(kPromptTimeoutMs), 0) << door.Ending();
    Sysop sysop(door, false);
    EXPECT_TRUE(sysop.Sees("* Lost Carrier!")) << sysop.failure();
    std::vector<std::string> lines = UntimedLines(node.Read("ZORPY1.LOG"));
    ASSERT_EQ(lines.size(), 7u) << "the header, the start line and the ending";
    EXPECT_TRUE(lines[5].starts_with("ZoRpY/*/oNE  * Fired Up by Jane Doe"));
    EXPECT_EQ(lines[6], "##:## - Jane Doe Lost Carrier..");
  }
}

}  // namespace
}  // namespace zorpy
