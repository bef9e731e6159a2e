#include "wall/composer.h"

#include <gtest/gtest.h>

#include "io/product.h"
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
  void Compose() { ComposeOneLiner(WallVisit{io, log, author, last_key}); }
  // What the caller got after the colour picker's prompt and its echo.
  std::string AfterPicker(std::string_view echo) {
    size_t at = host.line.sent.find(kPicked + std::string(echo));
    EXPECT_NE(at, std::string::npos);
    return host.line.sent.substr(at + kPicked.size() + echo.size());
  }
  std::string Log() { return log.Text(); }
  std::string Files() {
    return host.dir.Read("ZORPY1.DAT") + "|" + host.dir.Read("ZORPY1.ANS") +
           "|" + host.dir.Read("ZORPY1.ASC");
  }
  static std::string FilesOf(const OneLinerEntry& entry) {
    return DatFileBytes(entry) + "|" + AnsFileBytes(entry) + "|" +
           AscFileBytes(entry);
  }
  void WritePrevious() {
    for (const char* name : {"ZORPY1.DAT", "ZORPY1.ANS", "ZORPY1.ASC"})
      host.dir.Write(name, std::string("previous ") + name);
  }
  std::string Previous() {
    return "previous ZORPY1.DAT|previous ZORPY1.ANS|previous ZORPY1.ASC";
  }

  FakeWallLog log{io};
  std::string author = "Jane Doe";  // as start-up sets it from the caller's name
  uint8_t last_key = 0;
};

TEST_F(ComposerTest,
       APlainCallerSavesASignedUncentredOneLinerAndStrayKeysAreSwallowed) {
  OpenForCaller(kPlain);
  host.line.Send("7\r");
  host.line.Send("Hello, wall!\r");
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

  const std::string credit78 = PadRight(CenterText(kCreditLine, 78), 78);
  const std::string doubles(79, '\xcd');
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
  EXPECT_EQ(Files(), FilesOf(OneLinerEntry{kAnonymous, "Hi all", 15,
                                           "\x1b[0;37;1m", true}));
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
  host.console.keep_screens = true;
  // Enter comes later, so that the screen is painted while the door waits.
  host.line.Send("10\r" + std::string(80, 'x'));
  host.line.SendAt(5000, "\rnk");
  Compose();
  // The screen as it stood at the end of the entry.
  const std::vector<Cell>* entry_screen = nullptr;
  for (const std::vector<Cell>& screen : host.console.screens) {
    if (screen[5 * 80].ch == 213 && screen[6 * 80 + 1].ch == 'x')
      entry_screen = &screen;
  }
  ASSERT_NE(entry_screen, nullptr);
  auto at = [&](int column, int row) {
    return (*entry_screen)[(row - 1) * 80 + column - 1];
  };
  EXPECT_EQ(at(1, 1).ch, 205);
  EXPECT_EQ(at(80, 3).ch, 205);
  EXPECT_EQ(at(1, 2).attr, 15 + 16);
  EXPECT_EQ(at(1, 6).attr, 1);
  int top[] = {10, 22, 3, 8, 11, 18, 6},
      bottom[] = {8, 12, 18, 11, 12, 4, 2, 11};
  int column = 2;
  for (size_t i = 0; i < std::size(top); ++i) {
    for (int n = 0; n < top[i]; ++n, ++column) {
      EXPECT_EQ(at(column, 6).ch, 205);
      EXPECT_EQ(at(column, 6).attr, i % 2 == 0 ? 9 : 1) << column;
    }
  }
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
    TestRun fresh;
    FakeWallLog fresh_log(fresh.io);
    fresh.config.info.CallerName = "Jane Doe";
    fresh.OpenForCaller(c.emulation);
    std::string name;
    uint8_t key = 0;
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
  host.line.Send("3\r\rQ");
  Compose();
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
  io.keys.RemoteKeyFilter = [&](uint8_t key) {
    saved_at_key.push_back(host.dir.Exists("ZORPY1.DAT"));
    return key;
  };
  host.line.Send(
      "1\rSpaces count\r"
      "YNNx");
  Compose();
  ASSERT_FALSE(saved_at_key.empty());
  EXPECT_FALSE(saved_at_key.back());
  EXPECT_TRUE(host.dir.Exists("ZORPY1.DAT"));
  EXPECT_EQ(last_key, 'x');
}

}  // namespace
}  // namespace zorpy
