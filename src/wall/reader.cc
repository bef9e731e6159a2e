#include "wall/reader.h"

#include <string>

#include "io/char_codes.h"
#include "io/console_output.h"
#include "io/display_file.h"
#include "io/key_input.h"
#include "io/text.h"
#include "wall/credit_banner.h"
#include "wall/history_page.h"

namespace zorpy {

namespace {

constexpr std::string_view kOneLinerFile = "ZORPY1";

// The heading frame of a wall that has no one-liner yet. Its rows are full
// 80-column writes without line ends; the two 79-column rules around the
// (empty) body run on into each other.
void EmptyFrame(Layer& io) {
  CreditBanner(io, kSingleRule);
  SetColor(io, 15);
  SayLine(io, "The Current ZoRpY/*/oNE lInEr Reads...");
  SetColor(io, 1);
  Say(io, RepeatText(std::string(1, kSingleRule), 79));
  SetColor(io, 15);
  ShowFile(io, kOneLinerFile);
  SetColor(io, 1);
  Say(io, RepeatText(std::string(1, kSingleRule), 79));
  SetColor(io, 15);
}

}  // namespace

void ReadOneLiner(WallVisit visit) {
  Layer& io = visit.io;
  ClearScreen(io);
  ShowFile(io, kOneLinerFile);
  bool empty = io.state.LastError == kFileNotFound;
  if (empty) {
    EmptyFrame(io);
  } else {
    OutLine(io, "", 2);
  }
  Say(io, CenterText("* Press Any Key *", 80));
  visit.LastKey = GetKey(io);
  visit.log.Append(visit.log.TimeText() + " - " + io.info.CallerName +
                   " Read the Current Oneliner..");
  // Unless the key at the prompt ended the visit.
  if (visit.HistoryShown > 0 && visit.LastKey != 'Q')
    ShowHistoryPage(visit, visit.HistoryShown, !empty);
}

}  // namespace zorpy
