// The real binary with callers on UTF-8 terminals: the sysop's ZORPY_CHARSET
// set to utf-8, or to auto with scripted terminals that answer the probe as
// UTF-8 and as code page 437 terminals do, or not at all. The caller's
// screens read through a terminal emulator must be the sysop's, cell for
// cell; the files a save leaves must not depend on the setting.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "testing/test_caller.h"
#include "testing/test_door_process.h"
#include "testing/test_temp_dir.h"
#include "wall/history_file.h"
#include "wall/one_liner_files.h"

namespace zorpy {
namespace {

constexpr std::string_view kProbe = "\r\xe2\xa0\xbf\x1b[6n";
constexpr std::string_view kProbeWiped = "\r\x1b[K";
constexpr size_t kLogHeaderLines = 5;

DoorOptions WithCharset(std::string_view charset, bool sysop_terminal = false) {
  DoorOptions options;
  if (!charset.empty()) options.environment.push_back("ZORPY_CHARSET=" + std::string(charset));
  options.sysop_terminal = sysop_terminal;
  return options;
}

bool HasHighByte(std::string_view bytes) {
  for (char c : bytes)
    if (static_cast<uint8_t>(c) >= 0x80) return true;
  return false;
}

// The door's screens clear with ESC "[2J", which on the PC's terminals also
// homes the cursor; libvterm, like most UTF-8 terminals, leaves it where it
// was, so the caller's screen here gets the home put after each clear.
std::string HomedAfterClears(std::string bytes) {
  constexpr std::string_view kClear = "\x1b[2J";
  for (size_t at = bytes.find(kClear); at != std::string::npos; at = bytes.find(kClear, at))
    bytes.insert(at += kClear.size(), "\x1b[H");
  return bytes;
}

// Rows 1 to 24 of the sysop's screen (row 25 is the status line) as the
// caller's terminal shows them: it takes a control byte, which the sysop's
// screen shows as the PC's symbol for it, as a control and shows nothing.
std::vector<std::string> CallersView(const TestScreen& local) {
  std::vector<std::string> rows;
  for (int row = 1; row <= 24; ++row) {
    std::string glyphs = local.Row(row);
    std::replace_if(glyphs.begin(), glyphs.end(), [](char c) { return c > 0 && c < 32; }, ' ');
    rows.push_back(glyphs);
  }
  return rows;
}

std::vector<std::string> Rows(const TestScreen& screen) {
  std::vector<std::string> rows;
  for (int row = 1; row <= 24; ++row) rows.push_back(screen.Row(row));
  return rows;
}

// The caller's screen against the sysop's, cell for cell, once the caller
// has `text`. The sysop's terminal is painted in steps, so the two are given
// until the timeout to agree.
void ExpectSameScreens(DoorProcess& door, Sysop& sysop, std::string_view text) {
  SCOPED_TRACE(text);
  TestScreen caller;
  auto caught = [&] {
    caller.Catch(HomedAfterClears(door.received()));
    return caller.Shows(text) && Rows(caller) == CallersView(sysop.screen());
  };
  door.ReadUntilDone(caught, kPromptTimeoutMs);
  ASSERT_TRUE(caller.Shows(text)) << caller.Text();
  std::vector<std::string> local = CallersView(sysop.screen()), seen = Rows(caller);
  for (size_t row = 0; row < local.size(); ++row)
    EXPECT_EQ(seen[row], local[row]) << "row " << row + 1;
  EXPECT_TRUE(std::any_of(local.begin(), local.end(), HasHighByte))
      << "the screen has characters beyond ASCII:\n" << sysop.screen().Text();
}

TEST(CharsetTest, AUtf8CallerSeesTheSysopsScreensCellForCellInValidUtf8) {
  TempDir node;
  node.Write("DORINFO1.DEF", DropFile());
  const Writing writing{"12", "Box art for all", false, false};
  DoorProcess door(ZORPY_BINARY, node.path(), {}, WithCharset("utf-8", true));
  Caller caller(door);
  Sysop sysop(door, false);

  ASSERT_TRUE(caller.Answer(kCursorRequest, "\x1b[12;40R") && caller.Expect(kTitlePrompt))
      << caller.failure();
  ExpectSameScreens(door, sysop, kTitlePrompt);
  door.Send(" ");
  ASSERT_TRUE(caller.Expect(kMenuPrompt)) << caller.failure();
  ExpectSameScreens(door, sysop, kMenuPrompt);
  door.Send("?");  // the menu again, so that Write finds its prompt
  ASSERT_TRUE(caller.Write(writing) && caller.Answer(kMenuPrompt, "r") &&
              caller.Expect(kReaderPrompt))
      << caller.failure();
  ExpectSameScreens(door, sysop, kReaderPrompt);
  door.Send(" ");
  EXPECT_TRUE(caller.Quit()) << caller.failure();
  EXPECT_EQ(door.WaitForExit(kPromptTimeoutMs), 0) << door.Ending();

  EXPECT_TRUE(DecodeUtf8(door.received()).has_value()) << "every byte is UTF-8";
  EXPECT_EQ(node.Read("ZORPY1.ANS"), AnsFileBytes(EntryFor(writing)));
}

TEST(CharsetTest, AUtf8CallerSeesThePageOfEarlierOneLinersCellForCell) {
  TempDir node;
  node.Write("DORINFO1.DEF", DropFile());
  std::vector<HistoryRecord> records;
  for (int n = 1; n <= 12; ++n) {
    HistoryRecord r;
    r.time = 1797974100 + n;
    if (n % 2) {
      r.serial = static_cast<uint32_t>(n);
    } else {
      r.msgid = "21:1/100 " + std::to_string(30000000 + n);
      r.board = "Caf\x82 BBS";  // an e acute, in code page 437
    }
    r.author = "Author " + std::to_string(n);
    r.text = "Line " + std::to_string(n) + " \xae\xaf \x9c" "5 \xe1";
    r.colour = static_cast<uint8_t>(n);
    r.centred = n % 3 == 0;
    r.id = HistoryRecordId(r);
    records.push_back(r);
  }
  node.Write(kHistoryName, HistoryFileBytes(records));
  DoorOptions options = WithCharset("utf-8", true);
  options.environment.push_back("ZORPY_HISTORY=10");
  DoorProcess door(ZORPY_BINARY, node.path(), {}, options);
  Caller caller(door);
  Sysop sysop(door, false);
  ASSERT_TRUE(caller.ArriveWithAnsi() && caller.Answer(kMenuPrompt, "r") &&
              caller.Answer(kReaderPrompt, " ") && caller.Expect(kHistoryMorePrompt))
      << caller.failure();
  ExpectSameScreens(door, sysop, kHistoryMorePrompt);
  door.Send(" ");
  ASSERT_TRUE(caller.Expect(kHistoryLastPrompt)) << caller.failure();
  ExpectSameScreens(door, sysop, kHistoryLastPrompt);
  door.Send(" ");
  EXPECT_TRUE(caller.Quit()) << caller.failure();
  EXPECT_EQ(door.WaitForExit(kPromptTimeoutMs), 0) << door.Ending();
  EXPECT_TRUE(DecodeUtf8(door.received()).has_value()) << "every byte is UTF-8";
  EXPECT_NE(door.received().find("Caf\xc3\xa9 BBS"), std::string::npos);
}

// A visit as the sysop's setting and the caller's terminal make it.
struct Visit {
  const char* what;
  const char* charset;  // ZORPY_CHARSET, "" for unset
  enum Terminal { kAnsiOnly, kUtf8Terminal, kCp437Terminal, kSilent } terminal;
  bool utf8;  // what the caller should get
};

// What a visit left.
struct Outcome {
  std::string failure;
  std::string received;  // from the banner on
  std::string echo;      // the composer's screen up to the save question
  std::string dat, ans, asc;
  std::vector<std::string> log;
};

// Types an e acute and a euro sign among the ASCII of the one-liner.
constexpr std::string_view kTyped = "Caf\xc3\xa9 at \xe2\x82\xac""5";
constexpr std::string_view kKept = "Caf at 5";

void RunVisit(const Visit& visit, Outcome& got) {
  TempDir node;
  node.Write("DORINFO1.DEF", DropFile());
  DoorProcess door(ZORPY_BINARY, node.path(), {}, WithCharset(visit.charset));
  Caller caller(door);
  bool arrived = false;
  switch (visit.terminal) {
    case Visit::kSilent:
      arrived = caller.ArrivePlain();
      break;
    case Visit::kAnsiOnly:
      arrived = caller.ArriveWithAnsi();
      break;
    default:
      arrived = caller.Answer(kCursorRequest, "\x1b[12;40R") &&
                caller.Answer(kProbe, visit.terminal == Visit::kUtf8Terminal ? "\x1b[12;2R"
                                                                             : "\x1b[12;4R") &&
                caller.Expect(kProbeWiped) && caller.Expect("ANSi Detected!") &&
                caller.Answer(kTitlePrompt, " ");
  }
  size_t banner = door.received().find("ANSi ");
  bool wrote = arrived && caller.Answer(kMenuPrompt, "w") && caller.Answer(kColourPrompt, "\r") &&
               caller.Answer("Characters in Length", std::string(kTyped) + "\r");
  size_t typed = caller.mark();
  wrote = wrote && caller.Answer(kSavePrompt, "y") && caller.Answer(kAnonymousPrompt, "n") &&
          caller.Answer(kCentrePrompt, "n") && caller.Answer(kSavingPrompt, " ") && caller.Quit();
  if (!wrote) got.failure = caller.failure();
  if (door.WaitForExit(kPromptTimeoutMs) != 0) got.failure += " ended: " + door.Ending();
  if (banner != std::string::npos) got.received = door.received().substr(banner);
  if (wrote) {
    size_t prompt = door.received().find(kSavePrompt, typed);
    got.echo = door.received().substr(typed, prompt - typed);
  }
  got.dat = node.Read("ZORPY1.DAT");
  got.ans = node.Read("ZORPY1.ANS");
  got.asc = node.Read("ZORPY1.ASC");
  std::vector<std::string> log = UntimedLines(node.Read("ZORPY1.LOG"));
  if (log.size() > kLogHeaderLines) got.log.assign(log.begin() + kLogHeaderLines, log.end());
}

TEST(CharsetTest, TheSettingAndTheProbeChooseTheCallersBytesAndNeverTheFiles) {
  std::vector<Visit> visits = {
      {"unset", "", Visit::kAnsiOnly, false},
      {"cp437", "cp437", Visit::kAnsiOnly, false},
      {"utf-8", "utf-8", Visit::kAnsiOnly, true},
      {"auto, a UTF-8 terminal", "auto", Visit::kUtf8Terminal, true},
      {"auto, a code page 437 terminal", "auto", Visit::kCp437Terminal, false},
      {"auto, a terminal that never answers", "auto", Visit::kSilent, false},
      {"an unknown setting", "latin-1", Visit::kAnsiOnly, false},
  };
  std::vector<Outcome> got(visits.size());
  std::vector<std::thread> threads;
  for (size_t i = 0; i < visits.size(); ++i)
    threads.emplace_back(RunVisit, std::cref(visits[i]), std::ref(got[i]));
  for (std::thread& thread : threads) thread.join();

  const OneLinerEntry entry = EntryFor({"", std::string(kKept), false, false});
  for (size_t i = 0; i < visits.size(); ++i) {
    const Visit& visit = visits[i];
    const Outcome& outcome = got[i];
    SCOPED_TRACE(visit.what);
    ASSERT_EQ(outcome.failure, "");
    EXPECT_EQ(outcome.dat, DatFileBytes(entry));
    EXPECT_EQ(outcome.ans, AnsFileBytes(entry));
    EXPECT_EQ(outcome.asc, AscFileBytes(entry));
    EXPECT_EQ(outcome.log, got[0].log) << "the log does not depend on the setting";
    EXPECT_EQ(outcome.received.find(kProbe) != std::string::npos, false)
        << "no probe after the banner";
    EXPECT_TRUE(HasHighByte(outcome.received)) << "the screens' art";
    EXPECT_EQ(DecodeUtf8(outcome.received).has_value(), visit.utf8);
    // Nothing drawn between the letters, nor a bell, for the two characters.
    EXPECT_NE(outcome.echo.find(kKept), std::string::npos) << outcome.echo;
    EXPECT_EQ(outcome.echo.find('\a'), std::string::npos);
  }
  EXPECT_EQ(got[0].received.find("ANSi NOT"), std::string::npos);
  EXPECT_NE(got[5].received.find("ANSi NOT Detected!"), std::string::npos);
}

}  // namespace
}  // namespace zorpy
