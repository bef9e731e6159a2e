// The real binary on a socket with the keys today's clients send: CR LF for
// Enter, DEL for Backspace, escape sequences for the cursor and function
// keys, telnet commands from boards that hand the door a raw telnet socket;
// and a caller's name that carries codes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/test_caller.h"
#include "testing/test_door_process.h"
#include "testing/test_temp_dir.h"
#include "wall/one_liner_files.h"

namespace zorpy {
namespace {

size_t Count(std::string_view bytes, std::string_view part) {
  size_t count = 0;
  for (size_t at = bytes.find(part); at != std::string_view::npos; at = bytes.find(part, at + 1))
    ++count;
  return count;
}

// The cursor and function keys in both of their forms.
const std::string kCursorKeys =
    "\x1b[A\x1b[B\x1b[C\x1b[D\x1b[H\x1b[F\x1b[1~\x1b[4~\x1b[11~\x1b[1;5C"
    "\x1bOA\x1bOB\x1bOC\x1bOD\x1bOH\x1bOF\x1bOP";
// Telnet talk: WILL ECHO, DO SUPPRESS-GO-AHEAD, a terminal-type answer, a NOP.
const std::string kTelnet = "\xff\xfb\x01\xff\xfd\x03\xff\xfa\x18\x01XTERM\xff\xf0\xff\xf1";

TEST(KeysTest, TodaysClientsKeysOnTheRealBinary) {
  TempDir node;
  // The board passes on a name with a title-setting code, a bell and 255.
  node.Write("DORINFO1.DEF",
             DropFile({.first_name = "JA\x1b]0;X\x07NE\xff", .last_name = "D\x1b[5mOE"}));
  DoorProcess door(ZORPY_BINARY, node.path());
  Caller caller(door);
  ASSERT_TRUE(caller.Answer(kCursorRequest, kTelnet + "\x1b[12;40R") &&
              caller.Expect("ANSi Detected!") && caller.Answer(kTitlePrompt, "\r\n"))
      << caller.failure();

  // Each case's keys at the menu, then "?", which shows the menu again.
  struct Case {
    const char* what;
    std::string keys;
    size_t huhs;       // how many "Huh?" the keys get
    bool alone = false;  // sent on their own, before the "?"
  } cases[] = {
      {"the LF of the title's CR LF", "", 0},
      {"CR LF: one Enter", "\r\n", 1},
      {"cursor and function keys", kCursorKeys, 0},
      {"telnet talk", kTelnet, 0},
      {"a lone ESC", "\x1b", 1, true},
  };
  // The menu is drawn again after each "Huh?" and after the "?".
  ASSERT_TRUE(caller.Expect(kMenuPrompt)) << caller.failure();
  for (const Case& c : cases) {
    size_t from = caller.mark();
    if (c.alone) {
      door.Send(c.keys);
      ASSERT_TRUE(caller.Expect("Huh?")) << c.what << ": " << caller.failure();
    }
    door.Send(c.alone ? "?" : c.keys + "?");
    for (size_t prompt = 0; prompt <= c.huhs; ++prompt)
      ASSERT_TRUE(caller.Expect(kMenuPrompt)) << c.what << ": " << caller.failure();
    EXPECT_EQ(Count(std::string_view(door.received()).substr(from, caller.mark() - from), "Huh?"),
              c.huhs)
        << c.what;
  }

  // The composer's lines take DEL as Backspace and nothing from the other keys.
  door.Send("w");
  const Writing writing{"12", "Hello there", false, false};
  ASSERT_TRUE(caller.Answer(kColourPrompt, "1\x7f" "1" + kCursorKeys + "2\r\n") &&
              caller.Answer("Characters in Length",
                            "Hel\x7f" "l" + kCursorKeys + "lo" + kTelnet + " therx\x7f" "e\r\n") &&
              caller.Answer(kSavePrompt, "y") && caller.Answer(kAnonymousPrompt, "n") &&
              caller.Answer(kCentrePrompt, "n") && caller.Answer(kSavingPrompt, "\r\n") &&
              caller.Answer(kMenuPrompt, "r") && caller.Answer(kReaderPrompt, "\r\n") &&
              caller.Answer(kMenuPrompt, "q") && caller.Answer(kQuitPrompt, "\r\n"))
      << caller.failure();
  EXPECT_EQ(door.WaitForExit(kPromptTimeoutMs), 0) << door.Ending();
  EXPECT_EQ(Count(door.received(), "Huh?"), 2u) << "only the cases' own";

  const std::string name = "Ja]0;Xne D[5moe";
  OneLinerEntry entry = EntryFor(writing, name);
  EXPECT_EQ(node.Read("ZORPY1.DAT"), DatFileBytes(entry));
  EXPECT_EQ(node.Read("ZORPY1.ANS"), AnsFileBytes(entry));
  EXPECT_EQ(node.Read("ZORPY1.ASC"), AscFileBytes(entry));
  EXPECT_NE(node.Read("ZORPY1.LOG").find("Fired Up by " + name), std::string::npos);
  for (const char* file : {"ZORPY1.DAT", "ZORPY1.ASC", "ZORPY1.LOG"})
    for (char code : {'\x1b', '\x07', '\xff'})
      EXPECT_EQ(node.Read(file).find(code), std::string::npos) << file << " " << int(code);
  for (std::string_view code : {"\x1b]", "\x07", "\xff", "\x1b[5m"})
    EXPECT_EQ(door.received().find(code), std::string::npos) << "on the caller's line";
}

// The sysop types on a ZORPY_CONSOLE terminal beside a caller: the cursor
// and function keys there reach the door as 0 and a scan code, which type
// nothing, and so the caller sees what the sysop's screen shows.
TEST(KeysTest, TheSysopsCursorKeysOnTheConsoleTerminalTypeNothing) {
  TempDir node;
  node.Write("DORINFO1.DEF", DropFile());
  DoorOptions options;
  options.sysop_terminal = true;
  DoorProcess door(ZORPY_BINARY, node.path(), {}, options);
  Caller caller(door);
  Sysop sysop(door, false);
  ASSERT_TRUE(caller.ArriveWithAnsi() && caller.Answer(kMenuPrompt, "w") &&
              caller.Answer(kColourPrompt, "10\r") && caller.Expect("Characters in Length") &&
              sysop.Sees("Characters in Length"))
      << caller.failure() << sysop.failure();
  size_t from = caller.mark();
  // "wrx", two Backspaces, Left, Right, Up, "orld!", as xterm sends them;
  // then Home, Delete and F1 before the Enter.
  door.SysopTypes("wrx\x7f\x7f\x1bOD\x1bOC\x1bOAorld!\x1bOH\x1b[3~\x1bOP\r");
  ASSERT_TRUE(caller.Expect(kSavePrompt) && sysop.Sees("lInEr ReAds...")) << caller.failure()
                                                                         << sysop.failure();
  std::string sent = door.received().substr(from, caller.mark() - from);
  EXPECT_NE(sent.find("wrx\b \b\b \borld!\r\n"), std::string::npos) << "the echo";
  EXPECT_NE(sent.find("world!\r\n"), std::string::npos) << "the preview";
  EXPECT_TRUE(sysop.Sees("world!"));
  EXPECT_FALSE(sysop.screen().Shows("wKMHorld!")) << sysop.screen().Text();
  door.Send("y");
  ASSERT_TRUE(caller.Answer(kAnonymousPrompt, "n") &&
              caller.Answer(kCentrePrompt, "n") && caller.Answer(kSavingPrompt, " ") &&
              caller.Answer(kMenuPrompt, "q") && caller.Answer(kQuitPrompt, " "))
      << caller.failure();
  EXPECT_EQ(door.WaitForExit(kPromptTimeoutMs), 0) << door.Ending();
  EXPECT_EQ(node.Read("ZORPY1.DAT"), DatFileBytes(EntryFor({"10", "world!", false, false})));
}

}  // namespace
}  // namespace zorpy
