// Many nodes of one board in one node directory at once: fifty copies of the
// real binary, one drop file, each with its own caller on a socket, each
// writing a one-liner, reading the wall and quitting. Saves must never mix,
// the shared log must keep every line whole and the wall's history every
// save's record once.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "testing/test_caller.h"
#include "testing/test_door_process.h"
#include "testing/test_temp_dir.h"
#include "host/posix_files.h"
#include "wall/history_file.h"
#include "wall/one_liner_files.h"

namespace zorpy {
namespace {

constexpr int kNodes = 50;

// Texts without digits, so that no two nodes' lines look alike.
Writing WritingOf(int node) {
  std::string name = {static_cast<char>('A' + node / 26), static_cast<char>('a' + node % 26)};
  return Writing{std::to_string(node % 15 + 1), "Node " + name + " was here", node % 2 == 1,
                 node % 3 == 0};
}

struct Visit {
  std::string failure;
  std::optional<int> exit_code;
  bool plain = false;  // the answer came too late and the door went plain
};

// One caller's visit. Under a heavy load the terminal's answer may miss the
// door's short listening time; such a caller is a plain one from then on.
void VisitOneNode(DoorProcess& door, const Writing& writing, Visit* visit) {
  Caller caller(door);
  bool ok = caller.Answer(kCursorRequest, "\x1b[12;40R") && caller.Expect(" Detected!");
  visit->plain = door.received().find("ANSi NOT Detected!") != std::string::npos;
  ok = ok && caller.Answer(kTitlePrompt, " ") && caller.Write(writing) && caller.Read() &&
       caller.Quit();
  visit->failure = caller.failure();
  visit->exit_code = door.WaitForExit(kPromptTimeoutMs);
}

std::vector<std::string> Lines(const std::string& bytes) {
  std::vector<std::string> lines;
  for (size_t at = 0; at < bytes.size();) {
    size_t end = bytes.find("\r\n", at);
    if (end == std::string::npos) {
      lines.push_back(bytes.substr(at) + "<no line end>");
      break;
    }
    lines.push_back(bytes.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

TEST(NodesTest, FiftyNodesWriteReadAndQuitAtOnceWithoutMixingFilesOrLines) {
  TempDir node;
  node.Write("DORINFO1.DEF", DropFile());
  node.Write(kHistoryName, "");  // the wall keeps a history
  std::vector<std::unique_ptr<DoorProcess>> doors;
  for (int i = 0; i < kNodes; ++i)
    doors.push_back(std::make_unique<DoorProcess>(ZORPY_BINARY, node.path()));
  for (auto& door : doors) ASSERT_FALSE(door->Ended()) << "all are running at once";
  std::vector<Visit> visits(kNodes);
  {
    std::vector<std::jthread> callers;
    for (int i = 0; i < kNodes; ++i)
      callers.emplace_back(VisitOneNode, std::ref(*doors[i]), WritingOf(i), &visits[i]);
  }

  std::vector<OneLinerEntry> entries;
  for (int i = 0; i < kNodes; ++i) entries.push_back(EntryFor(WritingOf(i)));
  for (int i = 0; i < kNodes; ++i) {
    SCOPED_TRACE("node " + std::to_string(i));
    EXPECT_EQ(visits[i].failure, "");
    EXPECT_EQ(visits[i].exit_code, 0) << doors[i]->Ending();
    // What the reader showed is one whole save, whichever it was.
    bool whole = false;
    for (const OneLinerEntry& entry : entries) {
      std::string file = visits[i].plain ? AscFileBytes(entry) : AnsFileBytes(entry);
      whole = whole || doors[i]->received().find(file) != std::string::npos;
    }
    EXPECT_TRUE(whole) << "the reader showed no whole one-liner";
  }

  // The three files are those of one save.
  std::string dat = node.Read("ZORPY1.DAT");
  int saved = -1;
  for (int i = 0; i < kNodes; ++i)
    if (dat == DatFileBytes(entries[i])) saved = i;
  ASSERT_GE(saved, 0) << "ZORPY1.DAT is no node's: " << dat;
  EXPECT_EQ(node.Read("ZORPY1.ANS"), AnsFileBytes(entries[saved]));
  EXPECT_EQ(node.Read("ZORPY1.ASC"), AscFileBytes(entries[saved]));
  EXPECT_EQ(node.List(),
            (std::vector<std::string>{"DORINFO1.DEF", "ZORPY1.ANS", "ZORPY1.ASC", "ZORPY1.DAT",
                                      "ZORPY1.HIS", "ZORPY1.LCK", "ZORPY1.LOG"}))
      << "no temporary file is left behind";

  // Every save's record once, the last the one on the wall, each serial
  // past the one before.
  PosixFiles files(node.path());
  std::vector<HistoryRecord> records;
  HistoryFaults faults;
  ASSERT_EQ(ReadKeptHistory(files, &records, &faults), 0);
  EXPECT_EQ(faults.bad_lines, 0);
  ASSERT_EQ(records.size(), static_cast<size_t>(kNodes));
  std::map<std::string, int> recorded;
  for (size_t i = 0; i < records.size(); ++i) {
    ++recorded[DatFileBytes(EntryOfRecord(records[i]))];
    if (i > 0) {
      EXPECT_GT(records[i].serial, records[i - 1].serial);
    }
    EXPECT_EQ(records[i].board, "The Demo Board");
  }
  for (const OneLinerEntry& entry : entries) EXPECT_EQ(recorded[DatFileBytes(entry)], 1);
  EXPECT_EQ(DatFileBytes(EntryOfRecord(records.back())), dat);
  EXPECT_EQ(EntryOfRecord(records.back()).AnsiColour, entries[saved].AnsiColour);

  // Every line of the log is whole and of a known kind, in the right numbers.
  std::vector<std::string> lines = Lines(node.Read("ZORPY1.LOG"));
  ASSERT_GE(lines.size(), 5u);
  const std::string rule(78, static_cast<char>(196));
  // Then HH:MM, " on ", MM-DD-YYYY and "..".
  constexpr std::string_view kStart = "ZoRpY/*/oNE  * Fired Up by Jane Doe at 2400 BPS at ";
  std::map<std::string, int> kinds;
  std::map<std::string, int> texts;
  for (size_t n = 5; n < lines.size(); ++n) {
    const std::string& line = lines[n];
    auto after_time = [&](std::string_view rest) {
      return line.size() == 8 + rest.size() && line[2] == ':' && line.substr(5, 3) == " - " &&
             line.substr(8) == rest;
    };
    if (line.starts_with(kStart) && line.size() == kStart.size() + 21 &&
        line.substr(kStart.size() + 5, 4) == " on " && line.ends_with("..")) {
      ++kinds["start"];
    } else if (after_time("Jane Doe Chose to Remain \"Anonymous\".")) {
      ++kinds["anonymous"];
    } else if (after_time("Jane Doe has Written a New ZoRpY/*/oNE \bliNEr..") ||
               after_time(std::string(kAnonymousAuthor) +
                          " has Written a New ZoRpY/*/oNE \bliNEr..")) {
      ++kinds["written"];
    } else if (after_time("Jane Doe Read the Current Oneliner..")) {
      ++kinds["read"];
    } else if (after_time("Jane Doe has Quit and Returned to the BBS")) {
      ++kinds["quit"];
    } else if (line == rule) {
      ++kinds["rule"];
    } else {
      ++texts[line];
    }
  }
  EXPECT_EQ(kinds, (std::map<std::string, int>{{"start", kNodes},
                                               {"anonymous", kNodes / 2},
                                               {"written", kNodes},
                                               {"read", kNodes},
                                               {"quit", kNodes},
                                               {"rule", kNodes}}));
  std::map<std::string, int> expected_texts;
  for (const OneLinerEntry& entry : entries) ++expected_texts[CentredText(entry)];
  EXPECT_EQ(texts, expected_texts) << "each one-liner's text line once, and nothing else";
  EXPECT_EQ(lines[4], rule) << "one header, at the top";
}

}  // namespace
}  // namespace zorpy
