/*
 * Runs ComposeOneLiner whole against a simulated line and clock, a test directory and a fake log,
 * and checks what the caller saw, the wall's three files, the log and the two values handed back.
 * The ComposerTest fixture holds one visit with the caller's name set before it opens; the
 * ComposerEndingTest cases build their own TestRun and catch the ProgramEnd that ends it. Keys are
 * queued before the visit starts and are read as it asks for them, so their order in the strings
 * is the order of the prompts.
 */
#include "wall/composer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "io/product.h"
#include "io/program_end.h"
#include "io/text.h"
#include "testing/test_run.h"
#include "testing/fake_wall_log.h"
#include "wall/one_liner_files.h"

namespace zorpy {
namespace {

const std::string kPicked = "Choose a Color, Jane Doe: ";
const std::string kAnonymous = "An \"Anonymous\" ZoRpY Person";
const std::string kWritten = " has Written a New ZoRpY/*/oNE \bliNEr..";

std::string Bs(int n) { return std::string(static_cast<size_t>(n), '\b'); }

struct ComposerTest : ::testing::Test, TestRun {
  ComposerTest() { config.info.CallerName = "Jane Doe"; }
  // The WallVisit goes in by value, yet what is set in its AuthorName and LastKey reaches author
  // and last_key, where the tests read it.
  void Compose() { ComposeOneLiner(WallVisit{io, log, author, last_key}); }
  // What the caller got after the colour picker's prompt and its echo.
  std::string AfterPicker(std::string_view echo) {
    size_t at = host.line.sent.find(kPicked + std::string(echo));
    EXPECT_NE(at, std::string::npos);
    return host.line.sent.substr(at + kPicked.size() + echo.size());
  }
  std::string Log() { return log.Text(); }
  // Joined by bars, so that one comparison covers the three files.
  std::string Files() {
    return host.dir.Read("ZORPY1.DAT") + "|" + host.dir.Read("ZORPY1.ANS") +
           "|" + host.dir.Read("ZORPY1.ASC");
  }
  // The expected bytes come from the format functions, so a match proves which entry was saved and
  // not how the format looks.
  static std::string FilesOf(const OneLinerEntry& entry) {
    return DatFileBytes(entry) + "|" + AnsFileBytes(entry) + "|" +
           AscFileBytes(entry);
  }
  // Contents that no save would write, so a file touched by mistake no longer matches Previous().
  void WritePrevious() {
    for (const char* name : {"ZORPY1.DAT", "ZORPY1.ANS", "ZORPY1.ASC"})
      host.dir.Write(name, std::string("previous ") + name);
  }
  std::string Previous() {
    return "previous ZORPY1.DAT|previous ZORPY1.ANS|previous ZORPY1.ASC";
  }

  // Needs io, which is ready because the TestRun base is built before this member.
  FakeWallLog log{io};
  std::string author = "Jane Doe";  // as start-up sets it from the caller's name
  uint8_t last_key = 0;
};

TEST_F(ComposerTest,
       APlainCallerSavesASignedUncentredOneLinerAndStrayKeysAreSwallowed) {
  OpenForCaller(kPlain);
  host.line.Send("7\r");
  host.line.Send("Hello, wall!\r");
  // z, q and escape are passed over; the lower-case y answers, since keys are upper-cased before
  // they are compared.
  host.line.Send(
      "zq\x1b"
      "y");  // save: only Y, N or Enter answer
  host.line.Send(
      "\rx"
      "n");  // anonymous: Enter is no answer
  host.line.Send(
      "\r5"
      "n");             // centre
  host.line.Send("k");  // after "Saving..."
  Compose();

  // The preview pads the credit line to 78 columns, so its trailing spaces are part of the bytes.
  const std::string credit78 = PadRight(CenterText(kCreditLine, 78), 78);
  const std::string doubles(79, '\xcd');
  // Plain emulation sends no colour codes, so the visit can be compared as one text. The
  // backspaces are 77 back into the brackets, 38 after the first answer, 12 inside the second
  // question and 35 after its answer.
  EXPECT_EQ(
      AfterPicker("7"),
      "\f" +
          CenterText(
              "Enter Your Oneliner Below /*/ Up to 76 Characters in Length",
              80) +
          "\r\n [" + std::string(76, ' ') + "]" + Bs(77) +
          "Hello, wall!\r\n\r\n" +
          // the preview
          "\f" + RepeatText("\xfa.", 39) + "\r\n" + credit78 + "\r\n" +
          RepeatText(".\xfa", 39) + "\r\n" +
          "Your ZoRpY/*/oNE \blInEr ReAds... \r\n" + doubles +
          "\r\nHello, wall!\r\n" + doubles + "\r\n\r\n" +
          // the three questions on one line
          "Save This ZoRpY/*/oNE \blInEr (Y\xfan): Yes!" + Bs(38) +
          "Save as \"Anonymous\"? (Y\xfaN):" + std::string(13, ' ') + Bs(12) +
          "No!" + Bs(35) +
          "Wish to Center Your ZoRpY/*/oNE \blInEr? (Y\xfaN): No!" +
          "\r\n\r\n" + CenterText("Saving...", 80) + "\r\n\r\n" +
          CenterText("[Press Any Key]: ", 80));
  EXPECT_EQ(Files(), FilesOf(OneLinerEntry{"Jane Doe", "Hello, wall!", 7,
                                           "\x1b[0m", false}));
  EXPECT_EQ(Log(), "21:15 - Jane Doe" + kWritten + "\r\nHello, wall!\r\n");
  EXPECT_EQ(author, "Jane Doe");
  // The key after "Saving...", not the last answer, is what remains.
  EXPECT_EQ(last_key, 'k');
}

TEST_F(ComposerTest, AnAnsiCallerSavesAnAnonymousCentredOneLiner) {
  OpenForCaller(kAnsi);
  author = "someone else";  // set again from the answer
  host.line.Send("\r");     // the default colour
  host.line.Send("Hi all\r");
  host.line.Send("\r");  // Enter saves
  host.line.Send("y");   // anonymous
  host.line.Send("Y");   // centred
  host.line.Send("Q");
  Compose();
  // Enter at the picker gives colour 15 with the empty entry's sequence, not the one for a typed
  // "15".
  EXPECT_EQ(Files(), FilesOf(OneLinerEntry{kAnonymous, "Hi all", 15,
                                           "\x1b[0;37;1m", true}));
  // The first entry is written at the question and the second by the save, so their order is
  // fixed. The log names the caller even though the wall does not. Six characters centred in 80
  // columns stand after (80 - 6) / 2 = 37 spaces.
  EXPECT_EQ(Log(),
            "21:15 - Jane Doe Chose to Remain \"Anonymous\".\r\n"
            "21:15 - " +
                kAnonymous + kWritten + "\r\n" + std::string(37, ' ') +
                "Hi all\r\n");
  EXPECT_EQ(author, kAnonymous);
  EXPECT_EQ(last_key, 'Q');
}

TEST_F(ComposerTest, TheBoxedEntryStandsBetweenItsBordersInTheChosenColour) {
  OpenForCaller(kAnsi);
  // Keeps the screens painted on the way, as the box is gone once the preview clears it.
  host.console.keep_screens = true;
  // Enter comes later, so that the screen is painted while the door waits.
  host.line.Send("10\r" + std::string(80, 'x'));
  // After the Enter, n turns the save down and k answers the key prompt, so the visit ends without
  // writing.
  host.line.SendAt(5000, "\rnk");
  Compose();
  // The screen as it stood at the end of the entry.
  const std::vector<Cell>* entry_screen = nullptr;
  // Cells are stored row by row, 80 to a row: 5 * 80 is column 1 of row 6, the box's upper left
  // corner, and 6 * 80 + 1 is column 2 of row 7, the first typed character. A later match replaces
  // an earlier one, so the last screen showing both is kept.
  for (const std::vector<Cell>& screen : host.console.screens) {
    if (screen[5 * 80].ch == 213 && screen[6 * 80 + 1].ch == 'x')
      entry_screen = &screen;
  }
  ASSERT_NE(entry_screen, nullptr);
  // Columns and rows count from 1, as in GotoXY: at(2, 7) is index 6 * 80 + 1.
  auto at = [&](int column, int row) {
    return (*entry_screen)[(row - 1) * 80 + column - 1];
  };
  EXPECT_EQ(at(1, 1).ch, 205);
  EXPECT_EQ(at(80, 3).ch, 205);
  // Foreground 15 on background 1, the background being held times 16.
  EXPECT_EQ(at(1, 2).attr, 15 + 16);
  EXPECT_EQ(at(1, 6).attr, 1);
  // The run lengths of BoxedEntry again, so a change there has to be made here too; either list
  // adds up to 78.
  int top[] = {10, 22, 3, 8, 11, 18, 6},
      bottom[] = {8, 12, 18, 11, 12, 4, 2, 11};
  int column = 2;
  for (size_t i = 0; i < std::size(top); ++i) {
    for (int n = 0; n < top[i]; ++n, ++column) {
      EXPECT_EQ(at(column, 6).ch, 205);
      EXPECT_EQ(at(column, 6).attr, i % 2 == 0 ? 9 : 1) << column;
    }
  }
  // Having started at 2 and passed 78 cells, the column is now that of the right corner.
  EXPECT_EQ(column, 80);
  EXPECT_EQ(at(80, 6).ch, 184);
  column = 2;
  for (size_t i = 0; i < std::size(bottom); ++i) {
    for (int n = 0; n < bottom[i]; ++n, ++column)
      EXPECT_EQ(at(column, 8).attr, i % 2 == 0 ? 9 : 1) << column;
  }
  EXPECT_EQ(at(1, 8).ch, 212);
  EXPECT_EQ(at(80, 8).ch, 190);
  EXPECT_EQ(at(1, 7).ch, ' ');
  // Of the 80 characters typed 78 fit: they fill columns 2 to 79, and the two left over leave no
  // mark in column 80.
  for (column = 2; column <= 79; ++column) {
    EXPECT_EQ(at(column, 7).ch, 'x');
    EXPECT_EQ(at(column, 7).attr, 10);
  }
  EXPECT_EQ(at(80, 7).ch, ' ');
  std::string prompt = CenterText(
      "Enter Your OneLiner Below /*/ Up to 78 Characters in Length", 80);
  for (size_t i = 0; i < prompt.size(); ++i)
    EXPECT_EQ(at(static_cast<int>(i) + 1, 5).ch,
              static_cast<uint8_t>(prompt[i]));
  // The sequence gives the row first and GotoXY the column, so GotoXY(io, 1, 8) is sent as 8;1.
  EXPECT_NE(host.line.sent.find("\x1b[8;1H"), std::string::npos);
  EXPECT_NE(host.line.sent.find("\x1b[7;2H"), std::string::npos);
}

TEST_F(ComposerTest, TheEntryTakes78CharactersInAnsiAnd76Otherwise) {
  struct Case {
    uint8_t emulation;
    size_t length;
    const char* prompt;
  } cases[] = {{kPlain, 76,
                "Enter Your Oneliner Below /*/ Up to 76 Characters in Length"},
               {kAnsi, 78,
                "Enter Your OneLiner Below /*/ Up to 78 Characters in Length"},
               {kAvatar, 76,
                "Enter Your Oneliner Below /*/ Up to 76 Characters in Length"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.emulation);
    // A run of its own for each emulation, so that no files, log or keys carry over.
    TestRun fresh;
    FakeWallLog fresh_log(fresh.io);
    fresh.config.info.CallerName = "Jane Doe";
    fresh.OpenForCaller(c.emulation);
    // Starts empty: the name in ZORPY1.DAT comes from the N to the second question.
    std::string name;
    uint8_t key = 0;
    // 90 characters go past both limits, so the length saved is the limit itself. Then y saves, N
    // signs with the caller's name, n leaves the line uncentred and k is the last key.
    fresh.host.line.Send("1\r" + std::string(90, 'w') + "\r" + "yNnk");
    ComposeOneLiner(WallVisit{fresh.io, fresh_log, name, key});
    EXPECT_NE(fresh.host.line.sent.find(CenterText(c.prompt, 80) + "\r\n"),
              std::string::npos);
    EXPECT_EQ(fresh.host.dir.Read("ZORPY1.DAT"),
              "Jane Doe Wrote This ZoRpY/*/oNE \bliNEr..\r\n\r\n" +
                  std::string(c.length, 'w') + "\r\n");
  }
}

TEST_F(ComposerTest, AnEmptyLineAbortsAndLeavesTheWallAlone) {
  OpenForCaller(kPlain);
  WritePrevious();
  // 3 picks the colour, the second Enter is the empty line and Q answers the key prompt.
  host.line.Send("3\r\rQ");
  Compose();
  // Two line ends follow the entry and Aborted adds two more ahead of its message.
  EXPECT_TRUE(
      AfterPicker("3").ends_with(Bs(77) + "\r\n\r\n" + "\r\n\r\n" +
                                 CenterText("ZoRpY /*/ oNEliNEr Aborted!", 80) +
                                 "\r\n" + CenterText("Done!", 80) + "\r\n\r\n" +
                                 CenterText("[Press Any Key]: ", 80)));
  EXPECT_EQ(Files(), Previous());
  EXPECT_EQ(Log(), "");
  EXPECT_EQ(last_key, 'Q');
}

TEST_F(ComposerTest, NoToTheSaveQuestionFinishesWithoutWriting) {
  OpenForCaller(kPlain);
  WritePrevious();
  // n answers the save question and q the key prompt; the other two questions are not asked.
  host.line.Send(
      "5\rNot today\r"
      "nq");
  Compose();
  EXPECT_TRUE(AfterPicker("5").ends_with(
      "Save This ZoRpY/*/oNE \blInEr (Y\xfan): No!\r\n"
      "\r\n\r\n" +
      CenterText("Finished!", 80) + "\r\n\r\n" +
      CenterText("[Press Any Key]: ", 80)));
  EXPECT_EQ(Files(), Previous());
  EXPECT_EQ(Log(), "");
  EXPECT_EQ(last_key, 'q');  // as typed
  EXPECT_EQ(author, "Jane Doe");
}

TEST_F(ComposerTest, TheFilesAreWrittenOnlyAfterTheLastKey) {
  OpenForCaller(kPlain);
  std::vector<bool> saved_at_key;
  // Runs as a key from the caller is read and notes whether ZORPY1.DAT stood there at that moment.
  io.keys.RemoteKeyFilter = [&](uint8_t key) {
    saved_at_key.push_back(host.dir.Exists("ZORPY1.DAT"));
    return key;
  };
  host.line.Send(
      "1\rSpaces count\r"
      "YNNx");
  Compose();
  ASSERT_FALSE(saved_at_key.empty());
  // The last key noted is the x after "Saving...", and the file must still be absent then.
  EXPECT_FALSE(saved_at_key.back());
  EXPECT_TRUE(host.dir.Exists("ZORPY1.DAT"));
  EXPECT_EQ(last_key, 'x');
}

// The caller was told "Saving...": a hang-up, the time limit or the idle
// limit at the key after it saves the one-liner all the same, and then
// ends the visit as that ending does, its words after the save.
TEST(ComposerEndingTest, AnEndingAtTheKeyAfterSavingSavesTheOneLinerFirst) {
  // A time_left of 90 brings the one-minute warning before the end, so both messages are among the
  // last words. After a hang-up nothing more reaches the caller.
  const struct {
    const char* what;
    VisitEnd how;
    int32_t time_left;
    uint16_t idle_limit;
    std::string last_words;  // what the caller gets after the last prompt
  } cases[] = {
      {"a hang-up", VisitEnd::kCarrierLost, 3600, 180, ""},
      {"the time limit", VisitEnd::kTimeLimit, 90, 0,
       "\a\a\x1b[1;31;40m\r\n* You have less then 1 minute left online!\r\n\x1b[1;37;40m"
       "\x1b[1;31;40m00:00:00\r\n\r\n* Daily time limit has been exceeded!\r\n\x1b[0m"},
      {"the idle limit", VisitEnd::kIdleLimit, 3600, 30,
       "\x1b[1;31;40m\r\n* Keyboard inactivity timeout!\r\n\x1b[0m"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TestRun run;
    FakeWallLog log(run.io);
    run.config.info.CallerName = "Jane Doe";
    run.config.settings.IdleLimit = c.idle_limit;
    run.Open({.emulation = kAnsi, .time_left = c.time_left});
    run.host.line.Send("7\rHello, wall!\rynn");  // and no key after "Saving..."
    // The queued keys are used up by then, so the drop strikes at the prompt after "Saving...".
    if (c.how == VisitEnd::kCarrierLost) run.host.line.DropCarrierAt(40000);
    std::optional<ProgramEnd> ended;
    std::string author = "Jane Doe";
    uint8_t key = 0;
    try {
      ComposeOneLiner(WallVisit{run.io, log, author, key});
    } catch (const ProgramEnd& end) {
      // Kept in an optional, so that a visit that returns normally is told from one that ended.
      ended = end;
    }
    ASSERT_TRUE(ended.has_value()) << "the visit went on";
    EXPECT_EQ(ended->how, c.how);
    EXPECT_EQ(ended->exit_code, 0);
    const OneLinerEntry entry{"Jane Doe", "Hello, wall!", 7, "\x1b[0m", false};
    EXPECT_EQ(run.host.dir.Read("ZORPY1.DAT"), DatFileBytes(entry));
    EXPECT_EQ(run.host.dir.Read("ZORPY1.ANS"), AnsFileBytes(entry));
    EXPECT_EQ(run.host.dir.Read("ZORPY1.ASC"), AscFileBytes(entry));
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_TRUE(log.lines[0].ends_with(kWritten + "\r\nHello, wall!")) << log.lines[0];
    const std::string& sent = run.host.line.sent;
    std::string prompt = CenterText("[Press Any Key]: ", 80);
    ASSERT_NE(sent.rfind(prompt), std::string::npos);
    EXPECT_EQ(sent.substr(sent.rfind(prompt) + prompt.size()), c.last_words);
    if (c.how == VisitEnd::kCarrierLost) {
      // The simulated clock still stands at the moment of the drop, so the save added no wait.
      EXPECT_EQ(run.host.clock.now_ms(), 40000) << "ended at once once saved";
      EXPECT_NE(run.io.screen.RowText(run.io.screen.CursorRow() - 1).find("* Lost Carrier!"),
                std::string::npos);
    }
  }
}

// While another door holds the wall's lock, the save waits for it; a
// caller who has hung up holds the door for two seconds of that at most,
// and the log says the line was not saved.
TEST(ComposerEndingTest, AHeldEndingWaitsForALockHeldElsewhereTwoSecondsAtMost) {
  TestRun run;
  FakeWallLog log(run.io);
  run.config.info.CallerName = "Jane Doe";
  run.Open({.emulation = kAnsi});
  run.host.dir.Write("ZORPY1.LCK", "");
  // flock ties the lock to this open file, so it shuts out the save's own open of ZORPY1.LCK
  // although both are in one process.
  int holder = open((run.host.dir.path() + "/ZORPY1.LCK").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(flock(holder, LOCK_EX), 0);
  run.host.line.Send("7\rHello, wall!\rynn");
  run.host.line.DropCarrierAt(40000);
  std::string author = "Jane Doe";
  uint8_t key = 0;
  std::optional<ProgramEnd> ended;
  try {
    ComposeOneLiner(WallVisit{run.io, log, author, key});
  } catch (const ProgramEnd& end) {
    ended = end;
  }
  // Closed ahead of the checks, since a failing ASSERT returns at once and would leave the lock
  // held.
  close(holder);
  ASSERT_TRUE(ended.has_value());
  // The hang-up stays the reason for the end: the save that was given up does not turn it into
  // kFileFailure.
  EXPECT_EQ(ended->how, VisitEnd::kCarrierLost);
  // The drop at 40000 ms plus two seconds makes 42000; the upper bound leaves 100 ms for the steps
  // of the wait.
  EXPECT_GE(run.host.clock.now_ms(), 42000);
  EXPECT_LE(run.host.clock.now_ms(), 42100);
  EXPECT_FALSE(run.host.dir.Exists("ZORPY1.DAT"));
  ASSERT_EQ(log.lines.size(), 1u) << "the lines after the end, in one write";
  EXPECT_TRUE(log.lines[0].ends_with(kWritten +
                                     "\r\nHello, wall!\r\n21:15 - The New ZoRpY/*/oNE "
                                     "\bliNEr was NOT Saved!"))
      << log.lines[0];
}

// A save that fails after "Saving..." tells the caller so in one line, and
// the log and the system log why.
TEST_F(ComposerTest, AFailedSaveTellsTheCallerAndTheLogsWhy) {
  OpenForCaller(kAnsi);
  WritePrevious();
  // ZORPY1.DAT alone is made read-only, so the other two files could still have been written.
  ASSERT_EQ(chmod((host.dir.path() + "/ZORPY1.DAT").c_str(), 0444), 0);
  host.line.Send("7\rHello, wall!\rynnk");
  std::optional<ProgramEnd> ended;
  try {
    Compose();
  } catch (const ProgramEnd& end) {
    ended = end;
  }
  ASSERT_TRUE(ended.has_value());
  EXPECT_EQ(ended->exit_code, 5);
  EXPECT_EQ(ended->how, VisitEnd::kFileFailure);
  EXPECT_EQ(ended->failure, "Error 5 opening ZORPY1.DAT: read-only");
  // The other two files keep their old contents as well, so the wall still shows one and the same
  // one-liner in all three.
  EXPECT_EQ(Files(), Previous());
  std::string prompt = CenterText("[Press Any Key]: ", 80);
  const std::string& sent = host.line.sent;
  // NotSaved's line is the last thing the caller gets, after the key prompt.
  EXPECT_EQ(sent.substr(sent.rfind(prompt) + prompt.size()),
            "\x1b[1;31;40m\r\n" + CenterText("ZoRpY /*/ oNEliNEr NOT Saved!", 80) + "\r\n");
  // The new one-liner is announced in the log before the failure is known; the line after it takes
  // that back and gives the reason.
  EXPECT_EQ(Log(), "21:15 - Jane Doe" + kWritten +
                       "\r\nHello, wall!\r\n"
                       "21:15 - The New ZoRpY/*/oNE \bliNEr was NOT Saved! * Error 5 opening "
                       "ZORPY1.DAT: read-only\r\n");
  const std::string report = "* Error 5 opening ZORPY1.DAT: read-only - Program Aborted!";
  // The same report goes to the system log and to the console, with its reason in full.
  EXPECT_EQ(host.system_log.failures, std::vector<std::string>{report});
  EXPECT_EQ(host.console.reports, std::vector<std::string>{report});
  bool shown = false;  // the sysop's screen keeps its report within 80 columns
  // Looks through the 25 rows for the report without its ": read-only", since its row depends on
  // what was drawn before.
  for (int row = 1; row <= 25; ++row)
    shown |= io.screen.RowText(row).starts_with(
        "* Error 5 opening ZORPY1.DAT - Program Aborted! ");
  EXPECT_TRUE(shown);
}

}  // namespace
}  // namespace zorpy
