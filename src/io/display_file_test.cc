#include "io/display_file.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <tuple>
#include <vector>

#include "io/coded_output.h"
#include "io/console_output.h"
#include "io/key_input.h"
#include "io/open_link.h"
#include "io/program_end.h"
#include "io/wait.h"
#include "testing/fake_host.h"
#include "testing/test_run.h"

namespace zorpy {
namespace {

// A remote caller with the status line off, so that the screen is whole; the
// lines the door writes are caught through LineFilter.
struct DisplayFileTest : ::testing::Test, TestRun {
  DisplayFileTest() {
    config.settings.LineFilter = [this](std::string line) {
      lines.push_back(line);
      return line;
    };
  }
  std::string Row(int row) { return io.screen.RowText(row); }

  std::vector<std::string> lines;
};

std::string Spaces(int n) { return std::string(static_cast<size_t>(n), ' '); }

TEST_F(DisplayFileTest, EachEmulationFallsBackToPlainerVersions) {
  // Each version holds its own colour code and its name; a version shown in
  // its own mode colours its name, one shown plain shows the code as text.
  const std::string ans = "\x1b[1;31mANS",
                    avt =
                        "\x16\x01\x0c"
                        "AVT",
                    asc = "\x1b[1;31mASC", msg = "MSG";
  struct Case {
    uint8_t emulation;
    std::vector<std::string_view> present;
    std::string_view sent;   // empty: nothing shown, LastError 9
    std::string_view local;  // the start of row 1
  } cases[] = {
      {kPlain, {".ANS", ".AVT", ".ASC", ".MSG"}, asc, asc},
      {kPlain, {".ANS", ".AVT", ".MSG"}, msg, msg},
      {kPlain, {".ANS", ".AVT"}, "", ""},
      {kAnsi, {".ANS", ".AVT", ".ASC", ".MSG"}, ans, "ANS"},
      {kAnsi, {".AVT", ".ASC", ".MSG"}, asc, asc},
      {kAnsi, {".AVT", ".MSG"}, msg, msg},
      {kAnsi, {".AVT"}, "", ""},
      {kAvatar, {".ANS", ".AVT", ".ASC", ".MSG"}, avt, "AVT"},
      {kAvatar, {".ANS", ".ASC", ".MSG"}, asc, asc},
      {kAvatar, {".ANS", ".MSG"}, msg, msg},
      {kAvatar, {".ANS"}, "", ""},
      {3, {".ANS", ".AVT", ".ASC", ".MSG"}, "", ""},
  };
  for (const Case& c : cases) {
    TestRun layer_run;
    FakeHost& other = layer_run.host;
    Layer& layer = layer_run.io;
    layer_run.config.info.Emulation = c.emulation;
    layer_run.config.info.BaudRate = 2400;
    OpenLink(layer, layer_run.config, 0);
    other.line.sent.clear();
    for (std::string_view extension : c.present) {
      std::string_view bytes = extension == ".ANS"   ? ans
                               : extension == ".AVT" ? avt
                               : extension == ".ASC" ? asc
                                                     : msg;
      other.dir.Write("ZORMENU" + std::string(extension), bytes);
    }
    ShowFile(layer, "ZORMENU");
    std::string what =
        std::to_string(c.emulation) + " with " + std::to_string(c.present.size()) + " versions";
    EXPECT_EQ(layer.state.LastError, c.sent.empty() ? kFileNotFound : kOk) << what;
    EXPECT_EQ(other.line.sent, c.sent) << what;
    PrepareToWait(layer);  // the sysop's screen as the next wait draws it
    EXPECT_EQ(layer.screen.RowText(1).substr(0, c.local.size()), c.local) << what;
    if (c.sent.empty()) {
      EXPECT_EQ(layer.screen.RowText(1), Spaces(80)) << what;
    }
  }
}

TEST_F(DisplayFileTest, TheBaseNameIsCutAtItsFirstDotAndFoundIgnoringCase) {
  Open({.emulation = kPlain, .status_row = 0});
  host.dir.Write("zormenu.asc", "menu");
  ShowFile(io, "ZorMenu.ans.old");
  EXPECT_EQ(io.state.LastError, kOk);
  EXPECT_EQ(host.line.sent, "menu");
}

TEST_F(DisplayFileTest, AnEmptyFileIsFoundAndShowsNothing) {
  Open({.emulation = kAnsi, .status_row = 0});
  host.dir.Write("ZORPY1.ASC", "");
  host.dir.Write("ZORPY1.MSG", "not this one");
  ShowFile(io, "ZORPY1");
  EXPECT_EQ(io.state.LastError, kOk);
  EXPECT_TRUE(host.line.sent.empty());
  EXPECT_EQ(Row(1), Spaces(80));
}

TEST_F(DisplayFileTest, BeforeOpenLinkNoFileIsTried) {
  host.dir.Write("ZORPY1.ASC", "x");
  ShowFile(io, "ZORPY1");
  EXPECT_EQ(io.state.LastError, kNotOpen);
  EXPECT_EQ(host.files.Calls(FileCall::kOpen), 0);
}

TEST_F(DisplayFileTest, LinesAreCutOnCrLfAndLfCrAndTheLastNeedsNoLineEnd) {
  Open({.emulation = kPlain, .status_row = 0});
  host.dir.Write("ZORPY1.ASC",
                 "one\r\ntwo\n\rthree\rX\nY\x1a"
                 "after");
  ShowFile(io, "ZORPY1");
  EXPECT_EQ(lines, (std::vector<std::string>{"one", "two",
                                             "three\rX\nY\x1a"
                                             "after"}));
  EXPECT_EQ(host.line.sent,
            "one\r\ntwo\r\nthree\rX\nY\x1a"
            "after");
  EXPECT_EQ(Row(1).substr(0, 4), "one ");
  EXPECT_EQ(Row(2).substr(0, 4), "two ");
  EXPECT_EQ(Row(3).substr(0, 6), "Xhree ");
  EXPECT_EQ(Row(4).substr(0, 9),
            " Y\x1a"
            "after ");
  EXPECT_EQ(io.screen.CursorColumn(), 9);  // no line end after the last line
}

TEST_F(DisplayFileTest, ALongCodedLineIsSplitBeforeACodeAndNeverInsideOne) {
  const std::string a(229, 'a'), sgr = "\x1b[1;31m";
  struct Case {
    const char* what;
    uint8_t emulation;
    std::string line;
    std::vector<size_t> lengths;  // of the lines written
  } cases[] = {
      {"ESC [ at byte 230", kAnsi, a + sgr + std::string(64, 'b'), {229, 71}},
      {"no ESC [ after byte 199", kAnsi, std::string(300, 'b'), {255, 45}},
      {"a plain line is never split", kPlain, a + sgr + std::string(64, 'b'), {255, 45}},
      {"a code that starts before byte 200 stays whole",
       kAnsi,
       std::string(195, 'a') + sgr + std::string(98, 'b'),
       {255, 45}},
      {"ESC as byte 255", kAnsi, std::string(254, 'a') + sgr + "b", {254, 8}},
      {"^V ^H at bytes 230 and 231",
       kAvatar,
       std::string(229, 'a') + "\x16\x08\x05\x05" + std::string(67, 'b'),
       {229, 71}},
      {"^V as byte 255", kAvatar, std::string(254, 'a') + "\x16\x08\x05\x05", {254, 4}},
      {"^Y with its operands beyond byte 255",
       kAvatar,
       std::string(253, 'a') + "\x19-\x05",
       {253, 3}},
  };
  for (const Case& c : cases) {
    TestRun layer_run;
    FakeHost& other = layer_run.host;
    Layer& layer = layer_run.io;
    layer_run.config.info.Emulation = c.emulation;
    layer_run.config.info.BaudRate = 2400;
    OpenLink(layer, layer_run.config, 0);
    other.line.sent.clear();
    std::vector<std::string> written;
    layer_run.config.settings.LineFilter = [&](std::string line) {
      written.push_back(line);
      return line;
    };
    other.dir.Write("LONG.ANS", c.line);
    ShowOneFile(layer, "LONG.ANS", c.emulation);
    std::vector<size_t> lengths;
    for (const std::string& line : written) lengths.push_back(line.size());
    EXPECT_EQ(lengths, c.lengths) << c.what;
    EXPECT_EQ(other.line.sent, c.line) << c.what;
    // Every code reached the local screen whole: none shows as text.
    std::string screen;
    for (int row = 1; row <= 25; ++row) screen += layer.screen.RowText(row);
    if (c.emulation != kPlain) {
      EXPECT_EQ(screen.find_first_of("\x1b\x16\x19"), std::string::npos) << c.what;
    }
  }
}

TEST_F(DisplayFileTest, AvatarOperandsThatLookLikeALineEndDoNotEndTheLine) {
  Open({.emulation = kAvatar, .status_row = 0});
  host.dir.Write("ZORPY1.AVT", "\x16\x08\r\nX\r\nY");
  ShowFile(io, "ZORPY1");
  EXPECT_EQ(lines, (std::vector<std::string>{"\x16\x08\r\nX", "Y"}));
  EXPECT_EQ(host.line.sent, "\x16\x08\r\nX\r\nY");
  EXPECT_EQ(io.screen.At(10, 13).ch, 'X');
  EXPECT_EQ(io.screen.At(1, 14).ch, 'Y');
}

TEST_F(DisplayFileTest, TheColourStateRunsOnAfterTheFile) {
  Open({.emulation = kAnsi, .status_row = 0});
  host.dir.Write("ZORPY1.ANS", "\x1b[0;1;35mA\r\n\x1b[44m");
  ShowFile(io, "ZORPY1");
  EXPECT_EQ(io.screen.At(1, 1), (Cell{'A', 13}));
  EXPECT_EQ(io.screen.attribute, 0x1D);
  EXPECT_TRUE(io.state.BoldOn);
}

TEST_F(DisplayFileTest, AReadErrorEndsTheRunWithTheDosNumber) {
  Open({.emulation = kAnsi, .status_row = 0});
  host.dir.Write("ZORPY1.ANS", "abc");
  host.files.Fail(FileCall::kRead, "ZORPY1.ANS", EIO);
  try {
    ShowFile(io, "ZORPY1");
    FAIL() << "the run went on";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.exit_code, 100);
  }
  ASSERT_EQ(host.console.reports.size(), 1u);
  EXPECT_NE(host.console.reports[0].find("ZORPY1.ANS"), std::string::npos);
  EXPECT_EQ(host.files.Calls(FileCall::kClose, "ZORPY1.ANS"), 1);
}

// Only a missing file falls back to the next version: one that is there
// but cannot be opened ends the run with its cause's number.
TEST_F(DisplayFileTest, AnOpenThatFailsForAnotherCauseThanAMissingFileEndsTheRun) {
  Open({.emulation = kAnsi, .status_row = 0});
  host.dir.Write("ZORPY1.ANS", "abc");
  host.dir.Write("ZORPY1.ASC", "plain");
  for (auto [error, code] : {std::pair{EMFILE, 4}, std::pair{EACCES, 5}}) {
    SCOPED_TRACE(code);
    host.console.reports.clear();
    host.files.Fail(FileCall::kOpen, "ZORPY1.ANS", error);
    try {
      ShowFile(io, "ZORPY1");
      FAIL() << "the run went on";
    } catch (const ProgramEnd& end) {
      EXPECT_EQ(end.exit_code, code);
    }
    ASSERT_EQ(host.console.reports.size(), 1u);
    EXPECT_EQ(host.console.reports[0], "* Error " + std::to_string(code) +
                                           " opening ZORPY1.ANS: " + std::strerror(error) +
                                           " - Program Aborted!");
    EXPECT_EQ(host.files.Calls(FileCall::kOpen, "ZORPY1.ASC"), 0) << "no fallback";
  }
}

TEST_F(DisplayFileTest, AFileThatShrinksOrGrowsWhileShownStopsAtItsEnd) {
  // The first lines come from the first block read; the file changes then.
  std::string line = std::string(78, 'x') + "\r\n";
  std::string file;
  while (file.size() < 300 * 1024) file += line;
  for (bool shrink : {true, false}) {
    TestRun layer_run;
    FakeHost& other = layer_run.host;
    Layer& layer = layer_run.io;
    layer_run.config.info.BaudRate = 2400;
    OpenLink(layer, layer_run.config, 0);
    other.line.sent.clear();
    other.dir.Write("ZORPY1.ASC", file);
    bool changed = false;
    layer_run.config.settings.LineFilter = [&](std::string text) {
      if (!changed) other.dir.Write("ZORPY1.ASC", shrink ? "" : file + file);
      changed = true;
      return text;
    };
    ShowFile(layer, "ZORPY1");
    EXPECT_EQ(layer.state.LastError, kOk);
    if (shrink) {
      EXPECT_LT(other.line.sent.size(), file.size());
      EXPECT_TRUE(file.starts_with(other.line.sent));
    } else {
      EXPECT_EQ(other.line.sent, file);
    }
  }
}

TEST_F(DisplayFileTest, AFileChangedOnceFoundIsShownAsItWasOrCutShortNeverHalfMixed) {
  // Another node's save renames a new file onto it, the sysop deletes it or
  // empties it: after the open that found it, before it is measured or read.
  const std::string before = "\x1b[0;1;35mThe old one\r\nits second line\r\n";
  struct Case {
    const char* what;
    FileCall when;
    std::function<void(TempDir&)> change;
    std::string shown;
  };
  const Case cases[] = {
      {"deleted before it is measured", FileCall::kSize,
       [](TempDir& dir) { std::filesystem::remove(dir.path() + "/ZORPY1.ANS"); }, before},
      {"replaced before it is measured", FileCall::kSize,
       [](TempDir& dir) {
         dir.Write("NEW.ANS", "The new one, longer than the old one was\r\n");
         std::filesystem::rename(dir.path() + "/NEW.ANS", dir.path() + "/ZORPY1.ANS");
       },
       before},
      {"emptied once measured", FileCall::kRead,
       [](TempDir& dir) { dir.Write("ZORPY1.ANS", ""); }, ""},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    TestRun layer_run;
    FakeHost& other = layer_run.host;
    Layer& layer = layer_run.io;
    layer_run.config.info.Emulation = kAnsi;
    layer_run.config.info.BaudRate = 2400;
    OpenLink(layer, layer_run.config, 25);
    other.line.sent.clear();
    other.dir.Write("ZORPY1.ANS", before);
    other.files.Before(test.when, "ZORPY1.ANS", [&] { test.change(other.dir); });
    ShowFile(layer, "ZORPY1");
    EXPECT_EQ(layer.state.LastError, kOk) << "the file was found";
    EXPECT_EQ(other.line.sent, test.shown);
    PrepareToWait(layer);  // the sysop's screen may be drawn only now
    EXPECT_EQ(other.files.Calls(FileCall::kClose, "ZORPY1.ANS"), 1);
  }
}

TEST_F(DisplayFileTest, AFiveMegabyteFileIsShownWhole) {
  // Rows of coloured blocks, as ANSI art has them.
  std::string row;
  for (int i = 0; i < 16; ++i)
    row += "\x1b[" + std::to_string(30 + i % 8) + ";" + std::to_string(40 + (i + 3) % 8) +
           "m\xdb\xdb\xb1\xb0";
  row += "\x1b[0m\r\n";
  std::string file;
  while (file.size() < 5 * 1024 * 1024) file += row;
  Open({.emulation = kAnsi, .status_row = 0});
  host.dir.Write("BIG.ANS", file);
  ShowOneFile(io, "BIG.ANS", kAnsi);
  EXPECT_EQ(io.state.LastError, kOk);
  EXPECT_EQ(host.line.sent.size(), file.size());
  EXPECT_TRUE(host.line.sent == file);
  EXPECT_EQ(io.screen.attribute, 7);
}

TEST_F(DisplayFileTest, AnyBytesAtAllAreShownWithoutReadingPastALine) {
  // Noise rich in codes and line ends; each pair of line-end bytes reaches
  // the caller as CR LF, so the count of bytes is kept.
  std::mt19937 random(4);
  const char alphabet[] = "\x1b[;0123456789ABCDHJKfmsu\x16\x19\x0c\r\n\x01\x02\x08 x";
  std::string file;
  for (int i = 0; i < 512 * 1024; ++i) file += alphabet[random() % (sizeof alphabet - 1)];
  for (uint8_t emulation : {kAnsi, kAvatar}) {
    TestRun layer_run;
    FakeHost& other = layer_run.host;
    Layer& layer = layer_run.io;
    layer_run.config.info.Emulation = emulation;
    layer_run.config.info.BaudRate = 2400;
    OpenLink(layer, layer_run.config, 25);
    other.line.sent.clear();
    other.dir.Write("NOISE.TXT", file);
    ShowOneFile(layer, "NOISE.TXT", emulation);
    EXPECT_EQ(other.line.sent.size(), file.size());
  }
}

}  // namespace
}  // namespace zorpy

namespace zorpy {
namespace {

// A caller on the line gets the file first and the sysop's screen is drawn
// after, from a second reading; each must end as if every line had gone to
// both screens in turn, as it does with a LineFilter.
TEST(DisplayFileOrderTest, TheCallerFirstAndTheScreenAfterEndAsBothTogether) {
  std::string file;
  for (int row = 0; row < 60; ++row) {
    file += "\x1b[1;" + std::to_string(31 + row % 7) + "mrow " + std::to_string(row) +
            std::string(static_cast<size_t>(row * 5 % 300), '\xdb') + "\x1b[s\x1b[5;5H*\x1b[u";
    file += row % 3 ? "\r\n" : "\n\r";
  }
  file += "\x1b[0;5;44mlast line, no line end\a";
  TestRun together, apart;
  for (TestRun* run : {&together, &apart}) {
    run->config.info.Emulation = kAnsi;
    run->config.info.BaudRate = 2400;
    OpenLink(run->io, run->config, 25);
    run->host.line.sent.clear();
    run->host.dir.Write("ART.ANS", file);
  }
  together.config.settings.LineFilter = [](std::string line) { return line; };
  for (TestRun* run : {&together, &apart}) ShowOneFile(run->io, "ART.ANS", kAnsi);

  EXPECT_EQ(apart.host.line.sent, together.host.line.sent);
  // The caller's bytes were all queued before the screen was drawn.
  EXPECT_GE(apart.host.line.write_outs, 1);
  PrepareToWait(apart.io);  // the sysop's screen as the next wait draws it
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column)
      ASSERT_EQ(apart.io.screen.At(column, row), together.io.screen.At(column, row))
          << column << "," << row;
  }
  EXPECT_EQ(apart.io.screen.CursorColumn(), together.io.screen.CursorColumn());
  EXPECT_EQ(apart.io.screen.CursorRow(), together.io.screen.CursorRow());
  EXPECT_EQ(apart.io.screen.attribute, together.io.screen.attribute);
  EXPECT_EQ(apart.io.state.BlinkOn, together.io.state.BlinkOn);
  EXPECT_EQ(apart.io.screen.bells(), together.io.screen.bells());
  EXPECT_TRUE(apart.io.settings.LocalEcho);
  EXPECT_TRUE(apart.io.settings.RemoteOutput);
}

// The same file shown to a caller with no LineFilter (sent as read) and
// with one that changes nothing (cut into lines): the caller gets the same
// bytes, and a file with no LF CR goes in the blocks it was read in.
TEST(DisplayFileOrderTest, SentAsReadTheCallerGetsWhatTheLinesWouldGive) {
  const std::string block(64 * 1024, 'x');
  const std::string noise = [] {
    std::mt19937 random(9);
    const char alphabet[] = "\x1b[;0123m\x16\x08\r\n x";
    std::string bytes;
    for (int i = 0; i < 200 * 1024; ++i) bytes += alphabet[random() % (sizeof alphabet - 1)];
    return bytes;
  }();
  struct Case {
    const char* what;
    uint8_t mode;
    std::string file;
    int most_transmits;  // 0: no bound
  } cases[] = {
      {"CR LF line ends only, three blocks", kAnsi,
       block + "\x1b[1;31mred\r\n" + block + "\r\n" + block, 4},
      {"a last LF", kPlain, "one\r\ntwo\n", 3},
      {"LF CR at the start", kAnsi, "\n\rfirst\r\n", 0},
      {"LF CR in the second block", kAnsi, block + "ab\n\rcd\r\n\n\r\r\n", 0},
      {"LF CR across two blocks", kAnsi, block.substr(1) + "\n\rnext line", 0},
      {"CR LF CR: the CR starts the next line", kPlain, "a\r\n\rb\n\r", 0},
      {"an LF CR pair that is an AVATAR code's operands", kAvatar, "\x16\x08\n\rX\r\nY", 0},
      {"LF CR after a long line is cut", kAnsi,
       std::string(254, 'y') + "\n\r" + std::string(300, 'z') + "\n\r", 0},
      {"noise, ANSI", kAnsi, noise, 0},
      {"noise, AVATAR", kAvatar, noise, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestRun cut, as_read;
    for (TestRun* run : {&cut, &as_read}) {
      run->config.info.Emulation = c.mode == kPlain ? kAnsi : c.mode;
      run->config.info.BaudRate = 2400;
      OpenLink(run->io, run->config, 25);
      run->host.line.sent.clear();
      run->host.line.transmits = 0;
      run->host.dir.Write("ART.ANS", c.file);
    }
    cut.config.settings.LineFilter = [](std::string line) { return line; };
    for (TestRun* run : {&cut, &as_read}) ShowOneFile(run->io, "ART.ANS", c.mode);
    EXPECT_EQ(as_read.host.line.sent.size(), c.file.size());
    EXPECT_TRUE(as_read.host.line.sent == cut.host.line.sent);
    if (c.most_transmits > 0) {
      EXPECT_LE(as_read.host.line.transmits, c.most_transmits);
    }
    PrepareToWait(as_read.io);  // the sysop's screen as the next wait draws it
    for (int row = 1; row <= 25; ++row)
      EXPECT_EQ(as_read.io.screen.RowText(row), cut.io.screen.RowText(row));
  }
}

// With nobody at the sysop's terminal the local screen is not drawn, but
// the colour state that the caller's later colour codes depend on ends as
// drawing would have left it; only where a code may have been cut into text
// is the file drawn.
TEST(DisplayFileOrderTest, UnseenTheScreenIsNotDrawnAndTheColoursEndAsDrawn) {
  const std::string far(70 * 1024, 'x'), longer(300 * 1024, 'y');
  struct Case {
    const char* what;
    std::string file;
    bool drawn;
  } cases[] = {
      {"a reset in the last code", "A\x1b[1;5;31;0;1;33;44mB", false},
      {"a reset, then more codes", "A\x1b[0;5m\x1b[1mB\x1b[K\x1b[5;10HC\x1b[35m", false},
      {"7 and 8 reset too", "A\x1b[7m\x1b[1mB\x1b[5mC", false},
      {"an empty code resets", "A\x1b[1;5m\x1b[m\x1b[1mB", false},
      {"no reset in the whole file", "\x1b[1;33mA\x1b[44m", false},
      {"a code swallowing a later one", "\x1b[0;1mA\x1b[12\x1b[5mB", false},
      {"a colour code of another form", "A\x1b[0m\x1b[ 5;+1m", false},
      {"no codes", "plain", false},
      // Where the last block does not settle them, the colours are read off
      // the caller's copy: of a file of one copy block, and of a longer one.
      {"a reset only before the last block", "\x1b[0;1;5;34mA" + far + "\x1b[36m", false},
      {"no reset after the first sure code", "A\x1b[0m" + far + "\x1b[0m\x1b[1m\x1b[5m", false},
      {"no reset in a long file", "\x1b[1;33mA" + longer + "\x1b[44m\x1b[5m", false},
      {"a code across the copy's first two blocks",
       std::string(128 * 1024 - 3, 'y') + "\x1b[5;44m" + far + "\x1b[1m", false},
      // A code the line cutting may cut into text: the file is drawn.
      {"a line end inside a code", "A" + far + "\x1b[1m\x1b[0;1\r\n5m", true},
      {"a line end inside a code of a long file", "A" + longer + "\x1b[1m\x1b[0;1\r\n5m", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestRun seen, unseen;
    unseen.host.console.visible = false;
    for (TestRun* run : {&seen, &unseen}) {
      run->config.info.Emulation = kAnsi;
      run->config.info.BaudRate = 2400;
      OpenLink(run->io, run->config, 0);
      run->io.state.BlinkOn = true;  // from an earlier screen
      run->io.screen.attribute = 0x9E;
      run->host.line.sent.clear();
      run->host.dir.Write("ART.ANS", c.file);
      ShowOneFile(run->io, "ART.ANS", kAnsi);
      SetColor(run->io, 8);  // the caller's codes depend on the state
    }
    EXPECT_TRUE(unseen.host.line.sent == seen.host.line.sent);
    EXPECT_EQ(unseen.io.state.BoldOn, seen.io.state.BoldOn);
    EXPECT_EQ(unseen.io.state.BlinkOn, seen.io.state.BlinkOn);
    EXPECT_EQ(unseen.io.screen.attribute, seen.io.screen.attribute);
    PrepareToWait(seen.io);  // the sysop's screen as the next wait draws it
    EXPECT_EQ(unseen.io.screen.RowText(1) == seen.io.screen.RowText(1), c.drawn);
  }
}

// What a file left the colours at is remembered for the run; a file changed
// since (even to the same size), or shown from other colours, is read again.
TEST(DisplayFileOrderTest, AFileShownAgainLeavesTheColoursAsReadingItAgainWould) {
  const std::string longer(300 * 1024, 'y');
  const std::string first = "\x1b[1;33mA" + longer + "\x1b[44m";
  const std::string second = "\x1b[0;32mA" + longer + "\x1b[41m";
  // The colours a fresh run's showing of `file` from `attribute` leaves.
  auto fresh = [](const std::string& file, uint8_t attribute) {
    TestRun run;
    run.host.console.visible = false;
    run.config.info.Emulation = kAnsi;
    run.config.info.BaudRate = 2400;
    OpenLink(run.io, run.config, 0);
    run.io.screen.attribute = attribute;
    run.host.dir.Write("ART.ANS", file);
    ShowOneFile(run.io, "ART.ANS", kAnsi);
    return std::tuple(run.io.screen.attribute, run.io.state.BoldOn, run.io.state.BlinkOn);
  };
  TestRun run;
  run.host.console.visible = false;
  run.config.info.Emulation = kAnsi;
  run.config.info.BaudRate = 2400;  // a caller on the line
  OpenLink(run.io, run.config, 0);
  auto show = [&](uint8_t attribute) {
    run.io.screen.attribute = attribute;
    run.io.state.BoldOn = run.io.state.BlinkOn = false;
    ShowOneFile(run.io, "ART.ANS", kAnsi);
    return std::tuple(run.io.screen.attribute, run.io.state.BoldOn, run.io.state.BlinkOn);
  };
  run.host.dir.Write("ART.ANS", first);
  EXPECT_EQ(show(0x07), fresh(first, 0x07));
  EXPECT_EQ(show(0x07), fresh(first, 0x07)) << "shown again";
  EXPECT_EQ(show(0x5A), fresh(first, 0x5A)) << "from other colours";
  // The same size, written over in place with a later time of change.
  const std::string path = run.host.dir.path() + "/ART.ANS";
  auto when = std::filesystem::last_write_time(path);
  run.host.dir.Write("ART.ANS", second);
  std::filesystem::last_write_time(path, when + std::chrono::seconds(1));
  ASSERT_NE(fresh(first, 0x07), fresh(second, 0x07));
  EXPECT_EQ(show(0x07), fresh(second, 0x07)) << "changed since";
}

// With a sysop's terminal the local drawing of a file whose colour state is
// known without it waits until the next wait, after the caller has been sent
// what follows the file too; the sysop's screen then ends as if drawn at once.
TEST(DisplayFileOrderTest, TheSysopsScreenIsDrawnAtTheWaitAsIfDrawnAtOnce) {
  std::string art;
  for (int row = 0; row < 60; ++row)
    art += "\x1b[0;1;" + std::to_string(31 + row % 7) + "mrow " + std::to_string(row) +
           std::string(static_cast<size_t>(row * 5 % 300), '\xdb') + "\x1b[s\x1b[5;5H*\x1b[u\r\n";
  struct Case {
    const char* what;
    std::string file;
    bool read_between;  // the screen is read before the wait
    std::string_view coded_after = "";  // an ANSI line of the door's after the file
  } cases[] = {
      {"ANSI art, then more output", art + "\x1b[0;5;44mlast\a", false},
      {"the cursor read in between", art + "\x1b[0m", true},
      {"the place the file saved restored after it", art + "\x1b[0m", true, "\x1b[u!"},
      {"plain text", "one\r\ntwo\r\nthree", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestRun now, later;
    now.config.settings.LineFilter = [](std::string line) { return line; };
    for (TestRun* run : {&now, &later}) {
      run->host.console.keep_screens = true;
      run->config.info.Emulation = kAnsi;
      run->config.info.BaudRate = 2400;
      OpenLink(run->io, run->config, 25);
      run->host.line.sent.clear();
      run->host.dir.Write("ART.ANS", c.file);
      ShowOneFile(run->io, "ART.ANS", c.file.starts_with("one") ? kPlain : kAnsi);
      if (run == &later) {
        EXPECT_TRUE(run->io.screen.behind());
        EXPECT_EQ(run->host.files.Calls(FileCall::kClose, "ART.ANS"), 0) << "kept open";
      }
      SetColor(run->io, 8);
      SayLine(run->io, "credit line");
      if (c.coded_after.empty() && c.read_between)
        MoveCursor(run->io.screen, run->io.state, 3, 'R');
      if (!c.coded_after.empty()) OutAnsiLine(run->io, c.coded_after, 1);
      SetColor(run->io, 15);
      Say(run->io, "prompt : ");
      if (run == &later) {
        EXPECT_TRUE(run->io.screen.behind()) << "only the wait draws it";
      }
      PrepareToWait(run->io);
      EXPECT_FALSE(run->io.screen.behind());
      EXPECT_EQ(run->host.files.Calls(FileCall::kClose, "ART.ANS"), 1);
    }
    EXPECT_TRUE(later.host.line.sent == now.host.line.sent);
    ASSERT_FALSE(later.host.console.screens.empty());
    EXPECT_TRUE(later.host.console.screens.back() == now.host.console.screens.back());
    EXPECT_EQ(later.io.screen.ScreenColumn(), now.io.screen.ScreenColumn());
    EXPECT_EQ(later.io.screen.ScreenRow(), now.io.screen.ScreenRow());
    EXPECT_EQ(later.io.screen.attribute, now.io.screen.attribute);
    EXPECT_EQ(later.io.state.BlinkOn, now.io.state.BlinkOn);
    EXPECT_EQ(later.io.state.BoldOn, now.io.state.BoldOn);
    EXPECT_EQ(later.io.state.LastError, now.io.state.LastError);
  }
}

// A drawing put off is made by the wait alone: reading the screen, moving,
// saving and restoring the cursor, a second file, a cleared screen written
// to its right edge and a key typed ahead all leave it put off, the file
// unread since it was sent; the caller gets what a screen drawn at once
// would have made, and after the wait both screens are as that one's.
TEST(DisplayFileOrderTest, ADrawingPutOffIsMadeByTheWaitAlone) {
  TestRun now, later;
  now.config.settings.LineFilter = [](std::string line) { return line; };
  for (TestRun* run : {&now, &later}) {
    run->host.console.keep_screens = true;
    run->host.dir.Write("ART.ANS", "\x1b[0;1;31mred\r\n\x1b[s\x1b[5;9Hthere\x1b[0m");
    run->host.dir.Write("MORE.ANS", "\x1b[0;32mgreen\x1b[u\x1b[0m");
    run->Open({.emulation = kAnsi});
    Layer& io = run->io;
    ShowOneFile(io, "ART.ANS", kAnsi);
    int reads = run->host.files.Calls(FileCall::kRead, "ART.ANS");
    int paints = run->host.console.paints;
    const LocalConsole& screen = io.screen;
    EXPECT_EQ(screen.RowText(1), screen.RowText(1));
    EXPECT_EQ(screen.At(1, 1), screen.cells()[0]);
    EXPECT_GE(screen.CursorColumn() + screen.CursorRow() + screen.window_right(), 3);
    MoveCursor(io.screen, io.state, 2, 'D');
    OutAnsiLine(io, "\x1b[s\x1b[3C\x1b[u!", 1);
    ShowOneFile(io, "MORE.ANS", kAnsi);
    ClearScreen(io);
    Say(io, std::string(80, '='));
    Say(io, "below");
    run->host.line.Send("k");
    EXPECT_EQ(GetKey(io), 'k');
    if (run == &later) {
      EXPECT_TRUE(screen.behind());
      EXPECT_EQ(run->host.files.Calls(FileCall::kRead, "ART.ANS"), reads) << "unread";
      EXPECT_EQ(run->host.files.Calls(FileCall::kRead, "MORE.ANS"), 2) << "sent, settled";
      EXPECT_EQ(run->host.console.paints, paints) << "nothing shown";
    }
    PrepareToWait(io);
    EXPECT_FALSE(screen.behind());
    EXPECT_EQ(run->host.files.Calls(FileCall::kClose, "ART.ANS"), 1);
    EXPECT_EQ(run->host.files.Calls(FileCall::kClose, "MORE.ANS"), 1);
  }
  EXPECT_TRUE(later.host.line.sent == now.host.line.sent);
  EXPECT_NE(later.host.line.sent.find("=\x1b[2;1Hbelow"), std::string::npos)
      << "the right edge is told as drawn at once";
  ASSERT_FALSE(later.host.console.screens.empty());
  EXPECT_TRUE(later.host.console.screens.back() == now.host.console.screens.back());
  EXPECT_EQ(later.io.screen.ScreenColumn(), now.io.screen.ScreenColumn());
  EXPECT_EQ(later.io.screen.ScreenRow(), now.io.screen.ScreenRow());
}

// A drawing put off owns the file it draws from: a run that ends before the
// next wait, its layer gone with the drawing never made, still closes the
// file, once.
TEST(DisplayFileOrderTest, AFileWhoseDrawingIsPutOffIsClosedOnceWhenTheRunEndsFirst) {
  FakeHost host;
  host.dir.Write("ART.ANS", "\x1b[0;1;31mred\r\n\x1b[0m");
  {
    BasicTestRun<LentHost> run(&host);
    Layer& io = run.io;
    run.config.info.Emulation = kAnsi;
    run.config.info.BaudRate = 2400;
    OpenLink(io, run.config, 25);
    ShowOneFile(io, "ART.ANS", kAnsi);
    ASSERT_TRUE(io.screen.behind());
    EXPECT_EQ(host.files.Calls(FileCall::kClose, "ART.ANS"), 0) << "kept open";
  }
  EXPECT_EQ(host.files.Calls(FileCall::kClose, "ART.ANS"), 1);
}

TEST(DisplayFileOrderTest, AFailedSecondReadingEndsAsAFailedRead) {
  TestRun run;
  FakeHost& host = run.host;
  Layer& io = run.io;
  run.config.info.Emulation = kAnsi;
  run.config.info.BaudRate = 2400;
  OpenLink(io, run.config, 25);
  host.dir.Write("ART.ANS", "hello\r\n");
  host.files.Fail(FileCall::kSeek, "ART.ANS", EIO);
  try {
    ShowOneFile(io, "ART.ANS", kAnsi);
    FAIL() << "the failed read did not end the run";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.exit_code, 100);
  }
  EXPECT_NE(host.line.sent.find("hello\r\n"), std::string::npos);
}

}  // namespace
}  // namespace zorpy
