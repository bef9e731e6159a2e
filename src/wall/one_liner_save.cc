#include "wall/one_liner_save.h"

#include <string>
#include <string_view>

#include "io/char_codes.h"
#include "io/program_end.h"
#include "wall/history_changes.h"
#include "wall/one_liner_files.h"

namespace zorpy {

namespace {

// The log as a save hands it on: it remembers whether the save's lines went in.
class NotingLog : public WallLog {
 public:
  explicit NotingLog(WallLog& log) : log_(log) {}
  std::string TimeText() override { return log_.TimeText(); }
  void Append(std::string_view line) override {
    log_.Append(line);
    appended_ = true;
  }
  void AppendAfterEnd(std::string_view line) override { log_.AppendAfterEnd(line); }
  bool appended() const { return appended_; }

 private:
  WallLog& log_;
  bool appended_ = false;
};

// The save's two lines: who wrote, and the text as the files have it.
std::string SaveLines(WallLog& log, const OneLinerEntry& entry) {
  return log.TimeText() + " - " + entry.Author + " has Written a New ZoRpY/*/oNE " + kBs +
         "liNEr..\r\n" + CentredText(entry);
}

}  // namespace

void SaveOneLiner(Layer& io, WallLog& log, const OneLinerEntry& entry, bool start_history) {
  NotingLog noting(log);
  try {
    ChangeWall(io, &noting, [&] {
      WallChange change;
      change.one_liner = WallChange::kReplace;
      change.entry = entry;
      change.log_lines = SaveLines(noting, entry);
      AddSaveToHistory(io, entry, start_history, &change);
      return change;
    });
  } catch (const ProgramEnd& end) {
    // The log says the line was not saved, and why, after the save's own
    // two lines (written now when the save ended before it wrote them).
    std::string lines = noting.appended() ? "" : SaveLines(log, entry) + "\r\n";
    lines += log.TimeText() + " - The New ZoRpY/*/oNE " + kBs + "liNEr was NOT Saved!";
    if (end.how == VisitEnd::kFileFailure) lines += " * " + end.failure;
    log.AppendAfterEnd(lines);
    throw;
  }
}

}  // namespace zorpy
