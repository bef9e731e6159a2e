#include "wall/history_page.h"

#include <algorithm>
#include <charconv>
#include <string>
#include <vector>

#include "io/char_codes.h"
#include "io/console_output.h"
#include "io/file_failure.h"
#include "io/key_input.h"
#include "io/text.h"
#include "wall/credit_banner.h"
#include "wall/history_file.h"

namespace zorpy {

namespace {

// Every row of the page ends before the last column.
constexpr size_t kRowWidth = 79;
constexpr std::string_view kHeading = "The Earlier ZoRpY/*/oNE lInErs Read...";
constexpr std::string_view kSaid = " Said";

// The colours: the author as the one-liner screen's "Says" line has it, the
// board after it in light cyan with " of " in dark grey.
constexpr uint8_t kAuthorColour = 13;
constexpr uint8_t kOfColour = 8;
constexpr uint8_t kBoardColour = 11;

std::string Rule() { return std::string(kRowWidth, kSingleRule); }

// " Jane Doe Said..." or " Sam of Far Away BBS Said...": the author and
// board cut so that the row fits, the board first and then the author.
void AuthorRow(Layer& io, const HistoryRecord& record) {
  size_t room = kRowWidth - 1 - kSaid.size() - 3;
  std::string author = record.author.substr(0, room);
  std::string board;
  if (record.imported() && author.size() + 5 <= room)
    board = record.board.substr(0, room - author.size() - 4);
  SetColor(io, kAuthorColour);
  Say(io, " " + author);
  if (!board.empty()) {
    SetColor(io, kOfColour);
    Say(io, " of ");
    SetColor(io, kBoardColour);
    Say(io, board);
  }
  SetColor(io, kAuthorColour);
  Say(io, kSaid);
  SetColor(io, 15);
  SayLine(io, "...");
}

// The text in its colour, centred as on the wall or one column in, as the
// plain one-liner screen has it; it fits, at 78 characters at most.
void TextRow(Layer& io, const HistoryRecord& record) {
  OneLinerEntry entry = EntryOfRecord(record);
  SetColor(io, entry.TextColour);
  SayLine(io, record.centred ? CentredText(entry) : " " + record.text);
}

// One screen of the page: the reader's banner and heading, the records
// between two rules, and the prompt, within the 23 rows of the sysop's
// window.
void DrawScreen(Layer& io, const std::vector<HistoryRecord>& records, size_t first, int screen,
                int screens) {
  ClearScreen(io);
  CreditBanner(io, kSingleRule);
  SetColor(io, 15);
  if (screens > 1) {
    std::string count = "Page " + DecimalText(screen) + " of " + DecimalText(screens);
    Say(io, PadRight(kHeading, static_cast<int>(kRowWidth - count.size())));
    SetColor(io, kOfColour);
    SayLine(io, count);
  } else {
    SayLine(io, kHeading);
  }
  SetColor(io, 1);
  SayLine(io, Rule());
  size_t last = std::min(records.size(), first + kHistoryPerScreen);
  for (size_t i = first; i < last; ++i) {
    AuthorRow(io, records[i]);
    TextRow(io, records[i]);
  }
  SetColor(io, 1);
  SayLine(io, Rule());
  SetColor(io, 15);
  Say(io, CenterText(screen < screens ? "* Press Any Key for More *" : "* Press Any Key to Return *",
                     80));
}

}  // namespace

int ParseHistoryCount(std::string_view text) {
  int count = 0;
  const char* end = text.data() + text.size();
  auto [at, ec] = std::from_chars(text.data(), end, count);
  if (text.empty() || at != end) return 0;
  if (ec == std::errc::result_out_of_range && text.front() != '-') return kMostHistoryShown;
  if (ec != std::errc() || count < 0) return 0;
  return std::min(count, kMostHistoryShown);
}

void ShowHistoryPage(WallVisit visit, int count, bool wall_shown) {
  Layer& io = visit.io;
  if (count <= 0) return;
  std::unique_ptr<File> file;
  if (io.env.files->Open(kHistoryName, OpenMode::kRead, &file) != 0) return;
  // One more than asked for, as the newest may be the one on the wall. The
  // file is read from its end, and no further than a history can grow.
  std::vector<HistoryRecord> records;
  HistoryFaults faults;
  size_t wanted = static_cast<size_t>(count) + 1;
  int error = ReadHistoryBackward(
      *file, kHistoryMostBytes,
      [&](HistoryRecord&& record) {
        records.push_back(std::move(record));
        return records.size() < wanted;
      },
      &faults);
  if (error != 0) FailFileOperation(io, kHistoryName, FileOp::kRead, error);
  file->Close();
  // A ZORPY1.DAT that cannot be read leaves the newest on the page: at
  // worst the caller sees the current one-liner twice.
  bool on_wall = false;
  if (wall_shown && !records.empty() &&
      IsOnTheWall(*io.env.files, records.front(), &on_wall) == 0 && on_wall)
    records.erase(records.begin());
  if (records.size() > static_cast<size_t>(count)) records.resize(static_cast<size_t>(count));
  if (records.empty()) return;
  int screens = static_cast<int>((records.size() + kHistoryPerScreen - 1) / kHistoryPerScreen);
  for (int screen = 1; screen <= screens; ++screen) {
    DrawScreen(io, records, static_cast<size_t>(screen - 1) * kHistoryPerScreen, screen, screens);
    visit.LastKey = GetKey(io);
    if (visit.LastKey == 'Q') return;
  }
}

}  // namespace zorpy
