#include "wall/one_liner_files.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "io/char_codes.h"
#include "io/file_failure.h"
#include "io/guards.h"
#include "io/text.h"
#include "wall/history_changes.h"
#include "wall/history_file.h"

namespace zorpy {

namespace {

constexpr std::string_view kCrLf = "\r\n";

std::string Esc(std::string_view sequence) {
  return std::string(1, kEsc) + std::string(sequence);
}

std::string Chars(char c, int count) {
  return std::string(static_cast<size_t>(count), c);
}

// A frame of the ANSI screen: each run a colour sequence and its characters.
struct Run {
  std::string_view colour;
  std::string chars;
};

std::string Runs(std::initializer_list<Run> runs) {
  std::string bytes;
  for (const Run& run : runs) bytes += Esc(run.colour) + run.chars;
  return bytes;
}

std::string AnsTopFrame() {
  return Esc("[255D") + Esc("[1C") +
         Runs({{"[0;1;35m", Chars(kDot, 1)},
               {"[0m", Chars(kSingleRule, 2)},
               {"[0;1;30m", Chars(kSingleRule, 20)},
               {"[0m", Chars(kSingleRule, 1)},
               {"[0;1m", Chars(kDoubleRule, 9)},
               {"[0;1;34m", "ZoRpY"},
               {"[0;1;36m", "/"},
               {"[0;1;33m", "*"},
               {"[0;1;36m", "/"},
               {"[0;1;34m", "OnES"},
               {"[0;1m", Chars(kDoubleRule, 9)},
               {"[0m", Chars(kSingleRule, 1)},
               {"[0;1;30m", Chars(kSingleRule, 20)},
               {"[0m", Chars(kSingleRule, 2)},
               {"[0;1;35m", Chars(kDot, 1)}});
}

std::string AnsBottomFrame() {
  return " " + Runs({{"[0;1;35m", Chars(kDot, 1)},
                     {"[0m", Chars(kSingleRule, 2)},
                     {"[0;1;30m", Chars(kSingleRule, 20)},
                     {"[0m", Chars(kSingleRule, 1)},
                     {"[0;1m", Chars(kDoubleRule, 30)},
                     {"[0m", Chars(kSingleRule, 1)},
                     {"[0;1;30m", Chars(kSingleRule, 20)},
                     {"[0m", Chars(kSingleRule, 2)},
                     {"[0;1;35m", Chars(kDot, 1)},
                     {"[0m", ""}});
}

// The lines joined, each followed by CR LF.
std::string Lines(std::initializer_list<std::string> lines) {
  std::string bytes;
  for (const std::string& line : lines) (bytes += line) += kCrLf;
  return bytes;
}

std::string CentringPad(const OneLinerEntry& entry) {
  if (!entry.Centred) return "";
  int64_t length = static_cast<int64_t>(entry.Text.size());
  return std::string(static_cast<size_t>(std::max<int64_t>(40 - length / 2, 0)),
                     ' ');
}

std::string_view DirectoryOf(std::string_view path) {
  size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? "" : path.substr(0, slash + 1);
}

// The lock file, empty but while a change renames its files: then it holds
// each temporary file's path and its target's, every path ended by a NUL,
// and last this marker, which says the list is whole. A clear writes
// kRemoved in place of each temporary path: its target is to be removed. A
// history record to append stands in place of the temporary path as
// kAppended and the record's line (which holds no NUL): it goes at the
// target's end unless it is there already.
constexpr std::string_view kPendingEnd = "end";
constexpr std::string_view kRemoved = "-";
constexpr char kAppended = '>';
constexpr int kLockWaitMs = 10000;
constexpr int kLockRetryMs = 50;
constexpr size_t kMostPending = 64 * 1024;

std::string LockPathBeside(std::string_view dat_path) {
  return std::string(DirectoryOf(dat_path)) + std::string(kLockName);
}

// Each door reaches the wall by paths of its own node directory, so the
// list names a file in the lock file's directory from there ("+" and its
// name); any other path stands as the saving door had it ("=" and the path).
std::string FromLockDirectory(const std::string& lock_path, const std::string& path) {
  std::string_view directory = DirectoryOf(lock_path);
  return path.starts_with(directory) ? "+" + path.substr(directory.size()) : "=" + path;
}

std::string ToLockDirectory(const std::string& lock_path, const std::string& name) {
  if (name.empty()) return name;
  return name[0] == '+' ? std::string(DirectoryOf(lock_path)) + name.substr(1) : name.substr(1);
}

// Replaces what the lock file holds, through to the disk.
int WritePending(Files& files, const std::string& lock_path, std::string_view bytes) {
  File file;
  if (int error = files.Open(lock_path, OpenMode::kCreate, &file)) return error;
  int error = bytes.empty() ? 0 : file.Write(bytes);
  if (error == 0) error = file.Sync();
  int closed = file.Close();
  return error != 0 ? error : closed;
}

// The save's lock, without waiting on a holder that is stopped or hung:
// tried again every little while, for a bounded time, with the guards run
// between tries so that a hang-up or the time limit still ends the visit.
// A lock file deleted or replaced meanwhile is no lock: it is taken again.
int TakeSaveLock(Layer& io, const std::string& lock_path, File* lock) {
  Files& files = *io.env.files;
  int64_t until = io.env.clock->MonotonicMs() + kLockWaitMs;
  for (;;) {
    if (int error = files.Open(lock_path, OpenMode::kCreateAppend, lock)) return error;
    int error = lock->TryLock();
    if (error == 0) {
      bool same = false;
      error = lock->SameFile(lock_path, &same);
      if (error == 0 && same) return 0;
    }
    lock->Close();
    if (error != 0 && error != EWOULDBLOCK && error != EAGAIN) return error;
    if (io.env.clock->MonotonicMs() >= until) return EWOULDBLOCK;
    Pause(io, kLockRetryMs);
    CountTime(io);
    RunGuards(io);
  }
}

// Under the lock: a change cut short between its renames is finished (every
// temporary file still there is renamed onto its target, a record still to
// append is appended); one cut short while it was writing its list down had
// done nothing, and its temporary files go with the others. Then the list is
// cleared.
void FinishCutShortSave(Files& files, const std::string& lock_path) {
  File list;
  if (files.Open(lock_path, OpenMode::kRead, &list) != 0) return;
  std::string pending;
  char buffer[4096];
  for (size_t got = 0; pending.size() < kMostPending;) {
    if (list.Read(buffer, sizeof buffer, &got) != 0 || got == 0) break;
    pending.append(buffer, got);
  }
  list.Close();
  if (pending.empty()) return;
  std::vector<std::string> paths;
  for (size_t at = 0, end; (end = pending.find('\0', at)) != std::string::npos; at = end + 1)
    paths.push_back(pending.substr(at, end - at));
  bool whole = pending.ends_with(std::string(1, '\0') + std::string(kPendingEnd)) &&
               paths.size() % 2 == 0;
  if (whole) {
    for (size_t i = 0; i + 1 < paths.size(); i += 2) {
      std::string target = ToLockDirectory(lock_path, paths[i + 1]);
      const std::string& first = paths[i];
      if (first.starts_with(kAppended)) {
        AppendHistoryLineOnce(files, target, std::string_view(first).substr(1));
        continue;
      }
      int error = first == kRemoved ? files.Remove(target)
                                    : files.Rename(ToLockDirectory(lock_path, first), target);
      if (error == 0) files.SyncDirectory(target);
    }
  }
  WritePending(files, lock_path, "");
}

// One change of the wall in progress: the temporary files beside their
// targets (the three one-liner files and the history) and the lock. Unless
// Finish is reached, the destructor (also when the run ends through a
// failure, here or in the log) puts back every target already replaced,
// removes the temporary files and lets the lock go.
class PendingChange {
 public:
  enum Which { kAns, kDat, kAsc, kHis };

  explicit PendingChange(Layer& io) : io_(io), files_(*io.env.files) {
    targets_[kAns].name = kAnsName;
    targets_[kDat].name = kDatName;
    targets_[kAsc].name = kAscName;
    targets_[kHis].name = kHistoryName;
  }
  ~PendingChange() {
    if (!finished_) Abandon();
  }
  PendingChange(const PendingChange&) = delete;
  PendingChange& operator=(const PendingChange&) = delete;

  // Finds where each file really is and takes the lock beside ZORPY1.DAT;
  // then finishes what a change cut short left behind and clears away its
  // temporary files.
  void Begin() {
    for (Target& target : targets_) {
      if (int error = files_.Resolve(target.name, &target.path))
        FailFileOperation(io_, target.name, FileOp::kOpen, error);
    }
    lock_path_ = LockPathBeside(targets_[kDat].path);
    if (int error = TakeSaveLock(io_, lock_path_, &lock_))
      FailFileOperation(io_, kLockName, FileOp::kOpen, error);
    FinishCutShortSave(files_, lock_path_);
    for (Target& target : targets_) files_.RemoveTemps(target.path);
  }

  // The change's temporary files: for the three one-liner files when they
  // are replaced, and for the history when it is replaced. A record to
  // append needs none: the lock file's list holds its line.
  void Plan(const WallChange& change) {
    if (change.one_liner == WallChange::kReplace) {
      for (Which which : {kAns, kDat, kAsc}) targets_[which].op = kReplaceTarget;
    } else if (change.one_liner == WallChange::kRemove) {
      for (Which which : {kAns, kDat, kAsc}) targets_[which].op = kRemoveTarget;
    }
    if (change.history == WallChange::kAppend) targets_[kHis].op = kAppendTarget;
    if (change.history == WallChange::kReplaceHistory) targets_[kHis].op = kReplaceTarget;
    for (Target& target : targets_) {
      if (target.op != kReplaceTarget) continue;
      if (int error = files_.CreateTemp(target.path, &target.temp, &target.file))
        FailFileOperation(io_, target.name, FileOp::kOpen, error);
    }
  }

  void Write(Which which, std::string_view bytes) {
    Target& target = targets_[which];
    if (int error = target.file.Write(bytes))
      FailFileOperation(io_, target.name, FileOp::kWrite, error);
  }

  // Each temporary file through to the disk and closed. A failed sync is a
  // write that could not be completed.
  void CloseAll() {
    for (Target& target : targets_) {
      if (!target.file.is_open()) continue;
      if (int error = target.file.Sync())
        FailFileOperation(io_, target.name, FileOp::kWrite, error);
      // Closed even when Close reports an error, so nothing is left open.
      if (int error = target.file.Close())
        FailFileOperation(io_, target.name, FileOp::kClose, error);
    }
  }

  // Carries the change out: each temporary file renamed onto its target
  // (the rename is where the file is closed into place, so its failure
  // counts as a failed close), each target to remove removed, the display
  // files first, so that a wall left with only its ZORPY1.DAT already reads
  // as empty; last the history's record appended. Each file being replaced
  // is held open first, so that a failure of a later step can still put it
  // back.
  //
  // The steps are first written down in the lock file, so that a change
  // killed between them is finished by the next door to take the lock.
  void Commit() {
    std::string pending;
    for (Which which : Order()) {
      Target& target = targets_[which];
      std::string to = FromLockDirectory(lock_path_, target.path) + '\0';
      if (target.op == kReplaceTarget) {
        int error = files_.Open(target.path, OpenMode::kRead, &target.previous);
        target.had_none = error == ENOENT;
        pending += FromLockDirectory(lock_path_, target.temp) + '\0' + to;
      } else if (target.op == kRemoveTarget) {
        pending += std::string(kRemoved) + '\0' + to;
      } else if (target.op == kAppendTarget) {
        pending += kAppended + history_line_ + '\0' + to;
      }
    }
    if (pending.empty()) return;
    if (int error = WritePending(files_, lock_path_, pending + std::string(kPendingEnd)))
      FailFileOperation(io_, kLockName, FileOp::kWrite, error);
    pending_written_ = true;
    for (Which which : Order()) {
      Target& target = targets_[which];
      if (target.op == kReplaceTarget) {
        if (int error = files_.Rename(target.temp, target.path))
          FailFileOperation(io_, target.name, FileOp::kClose, error);
        target.temp.clear();
        target.replaced = true;
      } else if (target.op == kRemoveTarget) {
        int error = files_.Remove(target.path);
        if (error != 0 && error != ENOENT)
          FailFileOperation(io_, target.name, FileOp::kOpen, error);
      }
    }
    Target& history = targets_[kHis];
    if (history.op == kAppendTarget) {
      if (int error = AppendHistoryLineOnce(files_, history.path, history_line_, &appended_))
        FailFileOperation(io_, history.name, FileOp::kWrite, error);
      appended_ = HistoryAppend();  // done: nothing to take back
    }
    // Through to the disk, so that a power loss cannot undo half of it.
    for (const Target& target : targets_) {
      if (target.op == kReplaceTarget || target.op == kRemoveTarget)
        files_.SyncDirectory(target.path);
    }
  }

  // The line an appended record adds.
  void AppendLine(std::string line) { history_line_ = std::move(line); }

  // The lock file holds nothing: closing it only lets the lock go, which a
  // close does even when it reports an error, so that is not a failure.
  void Finish() {
    finished_ = true;
    if (pending_written_) WritePending(files_, lock_path_, "");
    for (Target& target : targets_) target.previous.Close();
    lock_.Close();
  }

 private:
  enum Op { kKeepTarget, kReplaceTarget, kRemoveTarget, kAppendTarget };

  // The order of the steps: ZORPY1.DAT last of the three when they are
  // removed, between the display files when they are replaced.
  std::array<Which, 4> Order() const {
    if (targets_[kDat].op == kRemoveTarget) return {kAns, kAsc, kDat, kHis};
    return {kAns, kDat, kAsc, kHis};
  }
  struct Target {
    std::string_view name;
    std::string path;       // where the file really is
    Op op = kKeepTarget;
    std::string temp;       // the temporary file beside it, until renamed
    File file;              // the temporary file while it is open
    File previous;          // the file it replaces, while held open
    bool had_none = false;  // there was no file to replace
    bool replaced = false;
  };

  // Puts the previous file back in the target's place, as far as it can: a
  // target that had none is removed again; one that could not be held open
  // stays replaced.
  void Restore(Target& target) {
    if (!target.previous.is_open()) {
      if (target.had_none) files_.Remove(target.path);
      return;
    }
    std::string temp;
    File copy;
    if (files_.CreateTemp(target.path, &temp, &copy) != 0) return;
    bool copied = true;
    char buffer[4096];
    for (size_t got = 0;;) {
      if (target.previous.Read(buffer, sizeof buffer, &got) != 0) {
        copied = false;
        break;
      }
      if (got == 0) break;
      if (copy.Write(std::string_view(buffer, got)) != 0) {
        copied = false;
        break;
      }
    }
    copied = copied && copy.Sync() == 0;
    copied = copy.Close() == 0 && copied;
    if (!copied || files_.Rename(temp, target.path) != 0) files_.Remove(temp);
  }

  void Abandon() {
    for (Target& target : targets_) target.file.Close();
    // An append that failed part way (its sync, say) is taken back.
    UndoHistoryAppend(files_, targets_[kHis].path, appended_);
    for (auto it = targets_.rbegin(); it != targets_.rend(); ++it) {
      if (it->replaced) Restore(*it);
    }
    for (Target& target : targets_) {
      if (!target.temp.empty()) files_.Remove(target.temp);
      target.previous.Close();
    }
    if (pending_written_) WritePending(files_, lock_path_, "");
    lock_.Close();
  }

  Layer& io_;
  Files& files_;
  std::array<Target, 4> targets_;
  std::string lock_path_;
  File lock_;
  std::string history_line_;
  HistoryAppend appended_;
  bool pending_written_ = false;
  bool finished_ = false;
};

}  // namespace

std::string CentredText(const OneLinerEntry& entry) {
  return CentringPad(entry) + entry.Text;
}

std::string DatFileBytes(const OneLinerEntry& entry) {
  return Lines({entry.Author + std::string(kDatAuthorEnd), "",
                CentredText(entry)});
}

std::string AnsFileBytes(const OneLinerEntry& entry) {
  return Lines({"", Esc("[0;30m") + Esc("[2J") + Esc("[H") + Esc("[0;30m") + "\x02\x05",
                AnsTopFrame(),
                Esc("[0;1;35m") + "  " + entry.Author + " " + Esc("[0;1;35m") +
                    "Says" + Esc("[0;1m") + "...",
                CentringPad(entry) + entry.AnsiColour + entry.Text,
                AnsBottomFrame(), ""}) +
         Esc("[0;1m") + std::string(26, ' ') +
         "Press [EnTEr] to Continue: " + Esc("[0;30m") + "\x01" +
         Esc("[0;37;1m");
}

std::string AscFileBytes(const OneLinerEntry& entry) {
  return Lines({"", "\x02\x05",
                kDot + Chars(kSingleRule, 22) + Chars(kDoubleRule, 9) + "ZoRpY/*/OnES" +
                    Chars(kDoubleRule, 9) + Chars(kSingleRule, 23) + kDot,
                " " + entry.Author + " Says..",
                CentringPad(entry) + " " + entry.Text,
                kDot + Chars(kSingleRule, 22) + Chars(kDoubleRule, 30) +
                    Chars(kSingleRule, 23) + kDot,
                "", ""}) +
         std::string(25, ' ') + "Press [EnTEr] to Continue:" + "\x01";
}

void FinishCutShortSaves(Files& files) {
  std::string dat_path;
  if (files.Resolve(kDatName, &dat_path) != 0) return;
  std::string lock_path = LockPathBeside(dat_path);
  File lock;
  if (files.Open(lock_path, OpenMode::kAppend, &lock) != 0) return;  // no save yet
  int64_t size = 0;
  bool same = false;
  if (lock.Size(&size) == 0 && size > 0 && lock.TryLock() == 0 &&
      lock.SameFile(lock_path, &same) == 0 && same)
    FinishCutShortSave(files, lock_path);
}

void ChangeWall(Layer& io, WallLog* log, const std::function<WallChange()>& decide) {
  PendingChange pending(io);
  pending.Begin();
  WallChange change = decide();
  pending.Plan(change);
  // The log's lines in one write, so that no other node's line comes
  // between them.
  if (log && !change.log_lines.empty()) log->Append(change.log_lines);
  if (change.one_liner == WallChange::kReplace) {
    pending.Write(PendingChange::kDat, DatFileBytes(change.entry));
    pending.Write(PendingChange::kAns, AnsFileBytes(change.entry));
    pending.Write(PendingChange::kAsc, AscFileBytes(change.entry));
  }
  if (change.history == WallChange::kAppend) pending.AppendLine(change.history_bytes);
  if (change.history == WallChange::kReplaceHistory)
    pending.Write(PendingChange::kHis, change.history_bytes);
  pending.CloseAll();
  pending.Commit();
  pending.Finish();
}

void SaveOneLiner(Layer& io, WallLog& log, const OneLinerEntry& entry, bool start_history) {
  ChangeWall(io, &log, [&] {
    WallChange change;
    change.one_liner = WallChange::kReplace;
    change.entry = entry;
    change.log_lines = log.TimeText() + " - " + entry.Author + " has Written a New ZoRpY/*/oNE " +
                       kBs + "liNEr..\r\n" + CentredText(entry);
    AddSaveToHistory(io, entry, start_history, &change);
    return change;
  });
}

void ClearOneLiner(Layer& io) {
  ChangeWall(io, nullptr, [] {
    WallChange change;
    change.one_liner = WallChange::kRemove;
    return change;
  });
}

}  // namespace zorpy
