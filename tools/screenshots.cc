// Makes the README's pictures from a real visit, run in-process on the test
// doubles: an ANSI caller sees the title, presses a key, reads the current
// one-liner from the menu, and, with the sysop's ZORPY_HISTORY at 10, the
// first screen of the page of earlier one-liners after it, and quits. For
// each of the four screens it writes
// the bytes the caller received up to the moment the door waits there
// (NAME.ans), and the sysop's local screen at that moment as character and
// attribute pairs (NAME-local.bin), and what a VT-style terminal (libvterm)
// shows after the whole visit's bytes up to that moment, written out again
// as ANSI codes (NAME-vt.ans); ansilove turns them into PNG files.
//
// Usage: zorpy_screenshots DIRECTORY

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "door/door.h"
#include "testing/fake_host.h"
#include "testing/test_screen.h"
#include "wall/history_file.h"
#include "wall/one_liner_files.h"

namespace zorpy {
namespace {

// The sysop's terminal of the fake host, noting each screen painted on it
// together with how much the caller had been sent by then.
class PaintRecorder : public ConsoleDevice {
 public:
  struct Shot {
    int64_t at_ms;
    size_t sent;
    std::vector<Cell> cells;
  };

  PaintRecorder(FakeHost* host) : host_(host), inner_(&host->console) {}

  bool HasColours() override { return inner_->HasColours(); }
  void SetRemote(bool remote) override { inner_->SetRemote(remote); }
  void Paint(const Cell* cells, int column, int row) override {
    shots.push_back({host_->clock.now_ms(), host_->line.sent.size(),
                     std::vector<Cell>(cells, cells + kScreenColumns * kScreenRows)});
    inner_->Paint(cells, column, row);
  }
  bool Visible() override { return inner_->Visible(); }
  void Bell() override { inner_->Bell(); }
  bool KeyPending() override { return inner_->KeyPending(); }
  uint8_t ReadKey() override { return inner_->ReadKey(); }
  bool KeysEnded() override { return inner_->KeysEnded(); }
  void Report(std::string_view line) override { inner_->Report(line); }
  void Restore() override { inner_->Restore(); }

  // The last screen painted before `ms`.
  const Shot& Before(int64_t ms) const {
    const Shot* last = &shots.front();
    for (const Shot& shot : shots) {
      if (shot.at_ms < ms) last = &shot;
    }
    return *last;
  }

  std::vector<Shot> shots;

 private:
  FakeHost* host_;
  FakeConsoleDevice* inner_;
};

std::string Lines(std::initializer_list<std::string_view> lines) {
  std::string text;
  for (std::string_view line : lines) (text += line) += "\r\n";
  return text;
}

bool Save(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out.flush());
}

// The local screen as a BIN picture: a character and its attribute per cell.
// Blinking cells are shown steady.
std::string LocalScreen(const std::vector<Cell>& cells) {
  std::string bin;
  for (const Cell& cell : cells) {
    bin += static_cast<char>(cell.ch);
    bin += static_cast<char>(cell.attr & 0x7F);
  }
  return bin;
}

// A VT terminal's screen after `bytes`, as ANSI codes that draw the same
// cells from the top left: eighty characters a row, running on from row to
// row, each colour set where it changes.
std::string VtScreen(std::string_view bytes) {
  TestScreen screen;
  screen.CatchCp437(bytes);
  static constexpr char kAnsiColour[] = "04261537";  // PC colour to ANSI
  std::string ans = "\x1b[0m";
  int current = -1;
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      int attr = screen.Attribute(column, row) & 0x7f;
      if (attr != current) {
        current = attr;
        ans += std::string("\x1b[0;") + ((attr & 8) ? "1;" : "") + "3" +
               kAnsiColour[attr & 7] + ";4" + kAnsiColour[(attr >> 4) & 7] + "m";
      }
      ans += static_cast<char>(screen.Char(column, row));
    }
  }
  return ans + "\x1b[0m";
}

int Run(const std::string& directory) {
  FakeHost host;
  PaintRecorder recorder(&host);
  Env env = host.env();
  env.console = &recorder;
  host.dir.Write("DORINFO1.DEF", Lines({"THE DEMO BOARD", "JOHN", "SYSOP", "COM1", "38400", "0",
                                        "JANE", "DOE", "SPRINGFIELD", "1", "100", "60"}));
  // The wall as a save leaves it: a centred one-liner in bright cyan.
  OneLinerEntry entry{"Jane Doe",
                      "Greetings from the wall! Leave a line, share a thought, have fun.", 11,
                      "\x1b[0;1;36m", true};
  host.dir.Write(kAnsName, AnsFileBytes(entry));
  host.dir.Write(kAscName, AscFileBytes(entry));
  // The history: the wall's earlier one-liners, some from other boards,
  // and the one on the wall last.
  struct Earlier {
    const char* author;
    const char* board;  // another board's name, or none
    const char* text;
    uint8_t colour;
    bool centred;
  };
  constexpr Earlier kEarlier[] = {
      {"Sam Sysop", nullptr, "Welcome to the wall of The Demo Board!", 15, true},
      {"Night Owl", "Far Away BBS", "Greetings over the echo from Far Away!", 11, false},
      {"Jane Doe", nullptr, "Who else is still up at this hour?", 10, false},
      {"An \"Anonymous\" ZoRpY Person", nullptr, "I know who ate the last slice of pizza.", 12,
       true},
      {"Pixel Pusher", "The Art Scene", "New ANSI pack out this weekend, go grab it", 13, false},
      {"Joe Bloggs", nullptr, "Downloaded the whole file area at 2400 baud. Twice.", 14, false},
      {"Dial Tone", "Modem Land", "ATDT your way to a better life", 9, true},
      {"Jane Doe", nullptr, "Happy holidays, everyone!", 2, false},
      {"Sam Sysop", nullptr, "The door game tournament starts on Monday.", 3, false},
      {"Old Timer", "Far Away BBS", "FidoNet forever. Long live the echoes.", 7, false},
      {"Jane Doe", nullptr, "Back from the holidays and on line again", 6, true},
  };
  std::vector<HistoryRecord> records;
  for (size_t i = 0; i < std::size(kEarlier); ++i) {
    const Earlier& e = kEarlier[i];
    HistoryRecord r;
    r.time = 1797974100 + static_cast<int64_t>(i) * 3600;
    if (e.board) {
      r.msgid = "21:1/100 " + std::to_string(10000000 + i);
      r.board = e.board;
    } else {
      r.serial = static_cast<uint32_t>(r.time);
      r.board = "The Demo Board";
    }
    r.author = e.author;
    r.text = e.text;
    r.colour = e.colour;
    r.centred = e.centred;
    r.id = HistoryRecordId(r);
    records.push_back(r);
  }
  records.push_back(RecordOfSave(entry, "The Demo Board", 1798020000, 1798020000));
  host.dir.Write(kHistoryName, HistoryFileBytes(records));
  host.dir.Write(kDatName, DatFileBytes(entry));
  host.line.AnswerCursorRequests(40);
  // The keys, typed on the sysop's keyboard so that the line is left to the
  // answer to the ANSI test: one for the title, R at the menu, one at the
  // reader's prompt, one at each screen of the page, Q at the menu.
  constexpr int64_t kTitleKey = 5000, kMenuKey = 8000, kReaderKey = 11000, kPageKey = 14000;
  host.console.TypeAt(kTitleKey, " ");
  host.console.TypeAt(kMenuKey, "r");
  host.console.TypeAt(kReaderKey, "x");
  host.console.TypeAt(kPageKey, " ");
  host.console.TypeAt(17000, " ");
  host.console.TypeAt(20000, "q");
  RunDoor(env, CallerCharset::kCp437, 10);

  const std::string& sent = host.line.sent;
  const PaintRecorder::Shot& title = recorder.Before(kTitleKey);
  const PaintRecorder::Shot& menu = recorder.Before(kMenuKey);
  const PaintRecorder::Shot& reader = recorder.Before(kReaderKey);
  const PaintRecorder::Shot& history = recorder.Before(kPageKey);
  size_t title_start = sent.find("\x1b[255D");
  if (title_start == std::string::npos || title_start > title.sent) {
    std::fprintf(stderr, "the title was not sent\n");
    return 1;
  }
  struct Picture {
    const char* name;
    std::string_view bytes;
    const PaintRecorder::Shot& shot;
  } pictures[] = {
      {"title", std::string_view(sent).substr(title_start, title.sent - title_start), title},
      {"menu", std::string_view(sent).substr(title.sent, menu.sent - title.sent), menu},
      {"reader", std::string_view(sent).substr(menu.sent, reader.sent - menu.sent), reader},
      {"history", std::string_view(sent).substr(reader.sent, history.sent - reader.sent),
       history},
  };
  for (const Picture& picture : pictures) {
    std::string base = directory + "/" + picture.name;
    size_t upto = static_cast<size_t>(picture.bytes.data() + picture.bytes.size() - sent.data());
    if (!Save(base + ".ans", picture.bytes) ||
        !Save(base + "-vt.ans", VtScreen(std::string_view(sent).substr(0, upto))) ||
        !Save(base + "-local.bin", LocalScreen(picture.shot.cells))) {
      std::fprintf(stderr, "cannot write %s\n", base.c_str());
      return 1;
    }
  }
  return 0;
}

}  // namespace
}  // namespace zorpy

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DIRECTORY\n", argv[0]);
    return 2;
  }
  return zorpy::Run(argv[1]);
}
