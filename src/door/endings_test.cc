/*
 * Checks the door's endings byte by byte and in their order in time. AtTheMenu sets up a door with
 * an online caller, and its sleep hook takes a snapshot at each pause, so a test can tell what had
 * been sent, logged and closed by then. Ends turns the thrown ProgramEnd into an exit code. Tests
 * that call an ending directly stop at that throw, while those that go through RunDoor also cover
 * the start and what is done after the end.
 */
#include "door/endings.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "door/door.h"
#include "door/main_menu.h"
#include "io/console_output.h"
#include "io/open_link.h"
#include "io/product.h"
#include "io/program_end.h"
#include "io/text.h"
#include "testing/test_run.h"

namespace zorpy {

namespace {

const std::string kRule(78, static_cast<char>(196));
const std::string kCrLf = "\r\n";
const std::string kAnonymous = "An \"Anonymous\" ZoRpY Person";

std::string Spaces(int n) { return std::string(static_cast<size_t>(n), ' '); }
std::string LineEnds(int n) { return RepeatText(kCrLf, n); }

// The door at its menu with an ANSI caller on the line: the log already
// holds a line, and the last colour set was light grey.
struct AtTheMenu : TestRun {
  // The log already has a line when it is opened, so no header is written and the tests can
  // compare the whole file. What opening the link sent and did is cleared at the end, which leaves
  // only the ending's own bytes and events to be seen.
  AtTheMenu() {
    host.dir.Write("ZORPY1.LOG", "before\r\n");
    config.info.CallerName = "Jane Doe";
    config.info.BbsName = "The Demo Board";
    config.info.BaudRate = 2400;
    config.info.Emulation = kAnsi;
    config.info.TimeLeft = 3600;
    door.log.Open();
    door.AuthorName = "Jane Doe";
    OpenLink(io, config, 25);
    SetColor(io, 7);
    host.line.sent.clear();
    host.line.events.clear();
    host.line.event_ms.clear();
    host.line.event_sent.clear();
    // Set last, so that a pause during the set-up leaves no snapshot. The snapshot is taken as the
    // pause begins.
    host.clock.on_sleep = [this](int ms) {
      moments.push_back(Moment{ms, host.line.sent, host.line.events, Log(),
                               host.files.Calls(FileCall::kClose, "ZORPY1.LOG")});
    };
  }
  // Runs an ending to the end of the run; its exit code, or -1 if it returned.
  int Ends(const std::function<void()>& ending) {
    // Only ProgramEnd is caught. The -1 for a plain return cannot be mistaken for the exit codes
    // expected here, which are 0, 100 and 101.
    try {
      ending();
    } catch (const ProgramEnd& end) {
      return end.exit_code;
    }
    return -1;
  }
  std::string Log() { return host.dir.Read("ZORPY1.LOG"); }
  // Turns a delay into a time on the fake clock, counted from now and not from the start of the
  // run.
  int64_t In(int64_t ms) const { return host.clock.now_ms() + ms; }

  // What the door had done when it paused.
  struct Moment {
    int ms;
    std::string sent;
    std::vector<std::string> events;
    std::string log;
    // A running total for the log file, so tests compare two snapshots instead of expecting a
    // fixed number.
    int log_closes;
  };

  std::vector<Moment> moments;
};

struct EndingTest : ::testing::Test, AtTheMenu {};

// Colours are numbered as on a PC screen but sent in ANSI order: 3 is cyan and goes out as 36, and
// 11, which is 8 more, is the same cyan with the bold 1 in front.
const std::string kQuestion =
    "\x1b[2J\x1b[H" + LineEnds(10) + "\x1b[1;37;40m" + Spaces(17) +
    "Are you sure you want to LogOff? [" + "\x1b[0;36;40my" + "\x1b[1;37;40m/" +
    "\x1b[1;36;40mN" + "\x1b[1;37;40m]: ";

TEST_F(EndingTest, AConfirmedLogOffSaysGoodbyeHangsUpLogsAndEnds) {
  door.AuthorName = kAnonymous;  // the log-off line names the author
  // The two keys come a second apart, the first for the question and the second for the closing
  // screen.
  host.line.SendAt(In(1000), "y");
  host.line.SendAt(In(2000), " ");
  EXPECT_EQ(Ends([&] { LogOff(door); }), 0);

  // Centring rounds the left margin down: the thanks are 35 characters, and half of the 45 columns
  // left over is 22. The prompt with its 25 characters gets 27 in the same way.
  std::string screen =
      kQuestion + "\x1b[2J\x1b[H" + LineEnds(8) + kCrLf + "\x1b[1;36;40m" +
      CenterText(kCreditLine, 80) + LineEnds(2) + "\x1b[0;36;40m" + Spaces(22) +
      "Thanks For Using ZoRpY/*/oNE  v0.10" + kCrLf + kCrLf + "\x1b[1;34;40m" +
      Spaces(27) + "Press Any Key to LogOff: " + LineEnds(2) + "\x1b[0;40m" +
      Spaces(33) + "Bye.. [Click!]";
  // The caller's colours reset before the hang-up, and only then.
  EXPECT_EQ(host.line.sent, screen + "\x1b[0m");
  // Stops the test here if the list is short, since the next lines index into it.
  ASSERT_GE(host.line.events.size(), 3u);
  EXPECT_EQ(host.line.events[2], "dtr 0");
  // The bytes sent by the time of the hang-up equal the bytes sent in all, so nothing was sent to
  // the caller afterwards.
  EXPECT_EQ(host.line.event_sent[2], host.line.sent.size());
  EXPECT_EQ(door.LastKey, ' ');

  std::string entry = "21:15 - " + kAnonymous + " Has Logged Off via ZoRpY/*/oNE " +
                      kCrLf + kRule + kCrLf + kCrLf;
  EXPECT_EQ(Log(), "before\r\n" + entry);

  // The goodbye goes out with the line up; then the line drops, the entry is
  // written and the log closed, and the run ends after two and a half seconds.
  ASSERT_EQ(moments.size(), 3u);
  EXPECT_EQ(moments[0].ms, 1000);
  EXPECT_EQ(moments[0].sent, screen);
  EXPECT_EQ(moments[0].events, (std::vector<std::string>{"drain", "purge"}));
  EXPECT_EQ(moments[0].log, "before\r\n");
  EXPECT_EQ(moments[1].ms, 2500);
  EXPECT_EQ(moments[1].events, (std::vector<std::string>{"drain", "purge", "dtr 0"}));
  EXPECT_EQ(moments[1].log, "before\r\n" + entry);
  // One close falls between the two pauses, so the log is already complete on disk while the door
  // waits out its last seconds.
  EXPECT_EQ(moments[1].log_closes, moments[0].log_closes + 1);
  EXPECT_EQ(moments[2].ms, 500);  // the exit's own pause
  // The last two events come from DoorExit, which runs even though the line is down.
  EXPECT_EQ(host.line.events,
            (std::vector<std::string>{"drain", "purge", "dtr 0", "drain", "release"}));
  EXPECT_FALSE(host.line.dtr);
}

TEST_F(EndingTest, AnyKeyButYesDeclinesTheLogOff) {
  struct Case {
    std::string_view key;
    uint8_t last_key;
  } cases[] = {{"n", 'N'}, {"N", 'N'}, {"\r", '\r'}, {"x", 'X'}, {"q", 'Q'}};
  for (const Case& c : cases) {
    // Puts the colour and the record back to where the first round found them, so that every round
    // sends the same bytes.
    SetColor(io, 7);
    host.line.sent.clear();
    host.line.Send(c.key);
    LogOff(door);
    EXPECT_EQ(door.LastKey, c.last_key);
    EXPECT_EQ(host.line.sent, kQuestion) << c.key;
  }
  // Declining neither drains nor purges the line, and it leaves the log as it was.
  EXPECT_TRUE(host.line.events.empty());
  EXPECT_EQ(Log(), "before\r\n");
}

// Each case needs a door of its own, because the ending closes the log and releases the line. The
// empty board name shows that the farewell is centred on the finished text: 19 characters give a
// margin of 30.
TEST(QuitTest, QuittingSaysGoodbyeLogsTheCallerAndLeavesTheLineUp) {
  struct Case {
    std::string bbs_name;
    std::string last_words;
  } cases[] = {
      {"The Demo Board", Spaces(23) + "Now Returning to The Demo Board.."},
      {"", Spaces(30) + "Now Returning to .."},
  };
  for (const Case& c : cases) {
    AtTheMenu d;
    Door& door = d.door;
    FakeHost& host = d.host;
    const auto& moments = d.moments;
    d.config.info.BbsName = c.bbs_name;
    door.AuthorName = kAnonymous;  // the quit line names the caller
    host.line.Send("z");           // typed ahead: thrown away
    host.line.SendAt(d.In(1000), "x");
    EXPECT_EQ(d.Ends([&] { QuitToBbs(door); }), 0);

    std::string screen =
        "\x1b[2J\x1b[H" + LineEnds(7) + kCrLf + "\x1b[1;36;40m" +
        CenterText(kCreditLine, 80) + LineEnds(2) + "\x1b[0;36;40m" + Spaces(22) +
        "Thanks for using ZoRpY/*/oNE! v0.10" + kCrLf + kCrLf + "\x1b[1;34;40m" +
        Spaces(27) + "Press *ANY* Key to Quit: " + LineEnds(2) + "\x1b[0;35;40m" +
        c.last_words;
    EXPECT_EQ(host.line.sent, screen + "\x1b[0m") << c.bbs_name;
    EXPECT_EQ(door.LastKey, 'x');
    std::string entry = "21:15 - Jane Doe has Quit and Returned to the BBS\r\n" + kRule + kCrLf;
    EXPECT_EQ(d.Log(), "before\r\n" + entry);

    ASSERT_EQ(moments.size(), 2u);
    EXPECT_EQ(moments[0].ms, 1200);
    EXPECT_EQ(moments[0].sent, screen);
    EXPECT_EQ(moments[0].log, "before\r\n");
    EXPECT_EQ(moments[1].ms, 500);
    EXPECT_EQ(moments[1].log, "before\r\n" + entry);
    EXPECT_EQ(moments[1].log_closes, moments[0].log_closes + 1);
    // The purge comes first here, ahead of the wait for the key, while the log-off purges only
    // after its last key.
    EXPECT_EQ(host.line.events,
              (std::vector<std::string>{"purge", "drain", "drain", "release"}));
    EXPECT_TRUE(host.line.dtr);
  }
}


// The failures are set once the door is at its menu, so nth counts only the ending's own calls. A
// close that fails counts as much as a write: it also ends the run with a code, here 100.
TEST(LogFailureTest, AFailedLogAtTheEndEndsAtOnceWithTheDosNumber) {
  struct Case {
    const char* ending;
    std::string_view keys;
    FileCall call;
    int nth;
    int error;
    int code;
  } cases[] = {
      {"quit", "x", FileCall::kWrite, 1, ENOSPC, 101},
      {"quit", "x", FileCall::kClose, 1, EIO, 100},
      {"log-off", "yx", FileCall::kWrite, 2, EFBIG, 101},
  };
  for (const Case& c : cases) {
    AtTheMenu d;
    d.host.files.Fail(c.call, "ZORPY1.LOG", c.error, c.nth);
    // Both keys of "yx" can arrive together, since LogOff does not purge between its question and
    // its last key. The delay of a second keeps the quit's key from being purged.
    d.host.line.SendAt(d.In(1000), c.keys);
    int code = d.Ends([&] {
      // QuitToBbs does not return, so the next line is reached only in the log-off case.
      if (std::string_view(c.ending) == "quit") QuitToBbs(d.door);
      LogOff(d.door);
    });
    EXPECT_EQ(code, c.code) << c.ending << " " << c.error;
    EXPECT_EQ(d.host.console.reports.size(), 1u) << c.ending << " " << c.error;
    for (const std::string& event : d.host.line.events)
      EXPECT_NE(event, "release") << c.ending << ": the exit ran";
  }
}

// Each case brings the door to one wait and drops the carrier there; the prompt in the last field
// proves that it was the wait meant.
TEST(LostCarrierTest, ACarrierLostAtAnyWaitOfTheDoorEndsItQuietly) {
  struct Case {
    const char* wait;
    void (*run)(Door&);
    std::string_view keys;  // the caller's, a second in
    std::string prompt;     // the last bytes the caller got
  } cases[] = {
      {"the menu", MainMenu, "", Spaces(22) + "Your Selection, ZoRpYbOy : "},
      {"the log-off question", LogOff, "", "]: "},
      {"the log-off's last key", LogOff, "y", "Press Any Key to LogOff: "},
      {"the quit key", [](Door& door) { QuitToBbs(door); }, "",
       "Press *ANY* Key to Quit: "},
  };
  for (const Case& c : cases) {
    AtTheMenu d;
    if (!c.keys.empty()) d.host.line.SendAt(d.In(1000), c.keys);
    // Four seconds after the keys, so the door has used them and is waiting again when the carrier
    // goes.
    int64_t drop_ms = d.In(5000);
    d.host.line.DropCarrierAt(drop_ms);
    EXPECT_EQ(d.Ends([&] { c.run(d.door); }), 0) << c.wait;
    // The clock stands at the moment of the drop: the loss is noticed at once and no pause follows
    // it.
    EXPECT_EQ(d.host.clock.now_ms(), drop_ms) << c.wait;
    EXPECT_TRUE(d.host.line.sent.ends_with(c.prompt)) << c.wait;
    // Neither "dtr 0" nor "release" may turn up, so the door does not hang up or release a line
    // that is already lost.
    for (const std::string& event : d.host.line.events)
      EXPECT_TRUE(event == "purge" || event == "drain") << c.wait << ": " << event;
    EXPECT_TRUE(d.host.line.dtr) << c.wait;
    // The entry for a lost carrier is written by RunDoor after it catches the end. Here Ends
    // catches it instead, so the log must be unchanged.
    EXPECT_EQ(d.Log(), "before\r\n") << c.wait;
    // The message ends its line, so it stands on the row above the cursor.
    int row = d.io.screen.CursorRow() - 1;
    EXPECT_EQ(d.io.screen.RowText(row).substr(0, 16), "* Lost Carrier! ") << c.wait;
    EXPECT_EQ(d.io.screen.At(1, row).attr, 12) << c.wait;
  }
}

std::string DropFile(std::string_view rate) {
  std::string text;
  for (std::string_view line : std::initializer_list<std::string_view>{
           "THE DEMO BOARD", "JOHN", "SYSOP", "COM1", rate, "0", "JANE", "DOE",
           "SPRINGFIELD", "1", "100", "60"})
    (text += line) += kCrLf;
  return text;
}

TEST(MenuEndingTest, DecliningTheLogOffWithQGoesOnToTheQuit) {
  for (std::string_view q : {"q", "Q"}) {
    FakeHost host;
    host.dir.Write("DORINFO1.DEF", DropFile("0"));
    host.console.keep_screens = true;
    host.console.TypeAt(10'000, "?");  // only redraws the menu
    host.console.TypeAt(20'000, "L");
    // Typed at the log-off question, not at the menu. It declines, stays in LastKey as 'Q' and so
    // ends the menu loop without another prompt.
    host.console.TypeAt(30'000, q);
    host.console.TypeAt(40'000, " ");
    EXPECT_EQ(RunDoor(host.env()), 0);
    EXPECT_TRUE(host.console.EverShowed(Spaces(17) +
                                        "Are you sure you want to LogOff? [y/N]: "));
    EXPECT_TRUE(host.console.EverShowed(Spaces(23) + "Now Returning to The Demo Board.."));
    EXPECT_TRUE(host.dir.Read("ZORPY1.LOG")
                    .ends_with("21:15 - Jane Doe has Quit and Returned to the BBS\r\n" +
                               kRule + kCrLf))
        << q;
  }
}

TEST(DropFileErrorTest, TheErrorScreenIsLocalInItsColoursAndTheAlarmFollowsTheHeading) {
  FakeHost host;  // no drop file
  host.console.keep_screens = true;
  std::vector<Cell> during_alarm;
  host.clock.on_sleep = [&](int) {
    // Keeps the first pause only, which is the hold inside the first siren, and so shows the
    // screen before the alarm is over.
    if (during_alarm.empty()) during_alarm = host.console.screens.back();
  };
  EXPECT_EQ(RunDoor(host.env()), 0);

  const std::vector<Cell>& last = host.console.screens.back();
  auto text_at = [](const std::vector<Cell>& cells, int column, int row, size_t n) {
    std::string text;
    for (size_t i = 0; i < n; ++i)
      text += static_cast<char>(cells[(row - 1) * 80 + (column - 1) + i].ch);
    return text;
  };
  // Columns and rows count from 1. The heading's 22 characters leave 29 columns on its left, so it
  // starts in column 30, and each later span starts where the one before it ends.
  struct Span {
    int column, row;
    std::string text;
    uint8_t attr;
  } spans[] = {
      {30, 1, "An ERROR Has Occurred!", 140}, {1, 2, Spaces(22), 11},
      {23, 2, "\xed ", 11},                   {25, 2, "Consult ", 15},
      {33, 2, "ZORPY1.LOG ", 9},              {44, 2, "for details! ", 15},
      {57, 2, "\xed", 11},
  };
  for (const Span& span : spans) {
    EXPECT_EQ(text_at(last, span.column, span.row, span.text.size()), span.text);
    for (size_t i = 0; i < span.text.size(); ++i)
      EXPECT_EQ(last[(span.row - 1) * 80 + (span.column - 1) + i].attr, span.attr)
          << span.text;
  }
  ASSERT_FALSE(during_alarm.empty());
  EXPECT_EQ(text_at(during_alarm, 30, 1, 22), "An ERROR Has Occurred!");
  // The second row is still empty while the alarm sounds, so the pointer to the log cannot have
  // been written yet.
  EXPECT_EQ(text_at(during_alarm, 1, 2, 80), Spaces(80));
  EXPECT_EQ(host.speaker.settings.back(), 0);  // silent at the end
  EXPECT_TRUE(host.line.sent.empty());
  EXPECT_TRUE(host.line.events.empty());
}

}  // namespace
}  // namespace zorpy
