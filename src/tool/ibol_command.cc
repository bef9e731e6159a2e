#include "tool/ibol_command.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <unordered_set>
#include <utility>
#include <vector>

#include "door/activity_log.h"
#include "io/file_failure.h"
#include "io/program_end.h"
#include "io/text.h"
#include "tool/ibol_post.h"
#include "tool/ibol_scan.h"
#include "tool/ibol_state.h"
#include "tool/message_area.h"
#include "tool/stored_message.h"
#include "wall/colour_picker.h"
#include "wall/history_changes.h"
#include "wall/history_file.h"
#include "wall/one_liner_files.h"

namespace zorpy {

namespace {

IbolState ReadState(Layer& io) {
  std::unique_ptr<File> file;
  int error = io.env.files->Open(kIbolStateName, OpenMode::kRead, &file);
  if (error == ENOENT) return IbolState();
  if (error != 0) FailFileOperation(io, kIbolStateName, FileOp::kOpen, error);
  std::string bytes(kMaxIbolState, '\0');
  size_t have = 0;
  for (size_t got = 1; got != 0 && have < bytes.size(); have += got) {
    if ((error = file->Read(bytes.data() + have, bytes.size() - have, &got)) != 0)
      FailFileOperation(io, kIbolStateName, FileOp::kRead, error);
  }
  bytes.resize(have);
  return ParseIbolState(bytes);
}

// Replaces the state file whole: a temporary file beside it (links
// followed to where it is), synced and renamed onto it in its directory.
void WriteState(Layer& io, const IbolState& state) {
  Files& files = *io.env.files;
  std::string path, temp;
  std::unique_ptr<Directory> directory;
  std::unique_ptr<File> file;
  int error = files.Resolve(kIbolStateName, &path);
  if (error == 0) error = files.OpenDirectory(DirectoryPart(path), &directory);
  if (error == 0) error = directory->CreateTemp(NamePart(path), &temp, &file);
  if (error != 0) FailFileOperation(io, kIbolStateName, FileOp::kOpen, error);
  FileOp op = FileOp::kWrite;
  error = file->Write(IbolStateBytes(state));
  if (error == 0) error = file->Sync();
  if (int closed = file->Close(); error == 0 && closed != 0) {
    error = closed;
    op = FileOp::kClose;
  }
  if (error == 0) error = directory->Rename(temp, NamePart(path));
  if (error == 0) error = directory->Sync();
  if (error != 0) {
    directory->Remove(temp);
    FailFileOperation(io, kIbolStateName, op, error);
  }
}

// This board's records that go out: those after the last one posted, or,
// on the first run, the newest few.
std::vector<HistoryRecord> ToPost(const std::vector<HistoryRecord>& kept,
                                  std::optional<uint32_t> sent) {
  std::vector<HistoryRecord> own;
  for (const HistoryRecord& record : kept) {
    if (!record.imported() && (!sent || record.serial > *sent)) own.push_back(record);
  }
  if (!sent && own.size() > kFirstRunPosts)
    own.erase(own.begin(), own.end() - static_cast<std::ptrdiff_t>(kFirstRunPosts));
  return own;
}

// One line to the system log for a message that is not taken in.
void Skipped(Layer& io, const std::string& why) {
  if (io.env.system_log) io.env.system_log->Failure("ibol: " + why);
}

HistoryRecord RecordOfPost(const IncomingPost& post, int64_t now) {
  HistoryRecord record;
  record.time = now;
  record.msgid = post.identity;
  record.colour = post.colour;
  record.board = post.board;
  record.author = post.author;
  record.text = post.text;
  record.id = HistoryRecordId(record);
  return record;
}

struct Counts {
  int posted = 0;   // this board's records written to the area
  int added = 0;    // other boards' posts brought into the history
  int held = 0;     // ... that the history held already
  int skipped = 0;  // messages that are no post
};

std::string CountsText(const Counts& c) {
  return "posted " + DecimalText(c.posted) + ", added " + DecimalText(c.added) + ", held " +
         DecimalText(c.held) + ", skipped " + DecimalText(c.skipped);
}

}  // namespace

void RunIbol(Layer& io, const WallToolCommand& command, std::string* out) {
  Files& files = *io.env.files;
  const std::string& area = command.area;
  const PostSigning signing{command.address, command.origin, command.board};
  ActivityLog log(io);
  Counts counts;
  IbolState state;
  bool changed = false;
  std::vector<uint32_t> placed;  // this run's posts, taken back on a failure
  try {
    ChangeWall(io, &log, [&] {
      state = ReadState(io);
      RemoveAreaTemps(files, area);  // a killed run's; what stays is hidden
      AreaMark mark;
      if (state.area == area) mark = AreaMark{state.read_number, state.read_identity};
      AreaScan scan;
      if (int error = ScanArea(files, area, mark, command.address, &scan); error != 0)
        FailFileOperation(io, area, FileOp::kOpen, error);
      for (const std::string& line : scan.skipped) Skipped(io, area + "/" + line);
      counts.skipped = static_cast<int>(scan.skipped.size());

      // Out: a post for each record, unless a run cut short wrote it already.
      // From the first run on, every record after the last one posted goes.
      uint32_t sent = state.sent.value_or(0);
      uint32_t highest = scan.highest;
      std::string last_msgid;
      std::vector<HistoryRecord> kept = KeptHistory(io);
      for (const HistoryRecord& record : ToPost(kept, state.sent)) {
        sent = std::max(sent, record.serial);
        std::string msgid = PostMsgid(command.address, record.serial);
        if (scan.own.count(msgid)) continue;
        OutgoingLine line{record.author, record.text, ColourOfNumber(record.colour).TextColour};
        std::string bytes =
            StoredMessageBytes(OutgoingPost(line, signing, record.serial, io.env.clock->Now()));
        if (int error = AddAreaMessage(files, area, bytes, &highest); error != 0)
          FailFileOperation(io, area, FileOp::kWrite, error);
        placed.push_back(highest);
        last_msgid = msgid;
        ++counts.posted;
      }
      // Where the posts took the numbers right after the highest, nothing
      // else came in between to read next time.
      bool straight = !placed.empty() && highest == scan.highest + placed.size();

      // In: every other board's post the history does not hold.
      std::vector<HistoryRecord> records;
      int64_t now = io.env.clock->UtcSeconds();
      for (const IncomingPost& post : scan.posts) {
        HistoryRecord record = RecordOfPost(post, now);
        if (std::string fault = HistoryRecordFault(record); !fault.empty()) {
          Skipped(io, area + ": the post " + post.identity + " skipped: " + fault);
          ++counts.skipped;
          continue;
        }
        records.push_back(std::move(record));
      }
      HistoryImport import;
      WallChange change = PlanImport(io, std::move(kept), records, &import);
      counts.added = import.added;
      counts.held = import.held;

      IbolState next = state;
      next.area = area;
      next.sent = sent;
      AreaMark last = straight ? AreaMark{highest, last_msgid} : scan.last;
      if (last.number != 0) {
        next.read_number = last.number;
        next.read_identity = last.identity;
      }
      changed = IbolStateBytes(next) != IbolStateBytes(state);
      state = next;
      if (counts.posted + counts.added + counts.held + counts.skipped > 0) {
        log.Open();
        change.log_lines = log.TimeText() + " - InterBBS One-Liners with zorpy-wall: " +
                           CountsText(counts) + "..\r\n" + kLogRule;
      }
      return change;
    });
  } catch (const ProgramEnd&) {
    for (uint32_t number : placed) RemoveAreaMessage(files, area, number);
    throw;
  }
  // Written once the wall's change is made: a run cut short before reads
  // the same posts again, which the history then holds.
  if (changed) WriteState(io, state);
  *out += "ibol: " + CountsText(counts) + "\n";
}

}  // namespace zorpy
