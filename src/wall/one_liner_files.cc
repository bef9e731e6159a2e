#include "wall/one_liner_files.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "io/file_failure.h"
#include "io/guards.h"
#include "io/text.h"
#include "io/wait.h"
#include "wall/history_file.h"
#include "wall/pending_list.h"

namespace zorpy {

namespace {

constexpr int kLockWaitMs = 10000;
constexpr int kLockStepMs = 1000;

// What a Directory's refusal of an entry means, where its errno says it
// poorly; empty for the errno's own words.
std::string RefusedEntry(int error) {
  if (error == ELOOP) return "a symbolic link, which is never followed there";
  if (error == EINVAL) return "not a regular file";
  return "";
}

// Why a file could not be replaced (CreateTemp refused it), as its entry
// shows: refused as access denied, it is read-only, a link, or not this
// process's to write.
std::string WhyNotReplaced(Directory& directory, std::string_view entry, int error) {
  FileInfo info;
  if (error != EACCES || directory.Info(entry, &info) != 0) return RefusedEntry(error);
  if (info.kind == FileInfo::Kind::kLink) return RefusedEntry(ELOOP);
  if ((info.mode & 0222) == 0) return "read-only";
  return "";
}

// Replaces what the lock file holds: a list through to the disk, before
// the first step it names; an empty one (the list done with) is not synced.
// Should a crash bring a list back that way, every step it names is done
// and lasts (the directory was synced after them), so the next door to
// take the lock finds nothing left to do; and the next change's list, synced
// before anything else, replaces it for good.
int WriteLockFile(Directory& wall, std::string_view bytes) {
  std::unique_ptr<File> file;
  if (int error = wall.Open(kLockName, OpenMode::kCreate, &file)) return error;
  int error = bytes.empty() ? 0 : file->Write(bytes);
  if (error == 0 && !bytes.empty()) error = file->Sync();
  int closed = file->Close();
  return error != 0 ? error : closed;
}

// Under the lock: a change cut short between its steps is finished (every
// temporary file still there is renamed onto its target, a record still to
// append is appended); one cut short while it was writing its list down had
// done nothing, and its temporary files go with the others. A list that is
// void is reported and nothing is done. Then the list is cleared.
void FinishCutShortSave(Directory& wall, SystemLog* system_log) {
  std::unique_ptr<File> list;
  if (wall.Open(kLockName, OpenMode::kRead, &list) != 0) return;
  std::string pending;
  char buffer[1024];
  for (size_t got = 0; pending.size() <= kMostPendingBytes;) {
    if (list->Read(buffer, sizeof buffer, &got) != 0 || got == 0) break;
    pending.append(buffer, got);
  }
  list->Close();
  if (pending.empty()) return;
  std::vector<PendingStep> steps;
  std::string why;
  if (ReadPendingList(pending, &steps, &why) && PendingListHolds(wall, steps, &why)) {
    CarryOutPendingList(wall, steps);
  } else if (system_log) {
    system_log->Failure(std::string(kLockName) + " held a pending list that was void (" + why +
                        "): nothing was done, and it is cleared");
  }
  WriteLockFile(wall, "");
}

}  // namespace

SaveLock::SaveLock(Layer& io, std::string_view dat_path)
    : path_(DirectoryPart(dat_path)) {
  Files& files = *io.env.files;
  if (int error = files.OpenDirectory(path_, &directory_))
    FailFileOperation(io, kLockName, FileOp::kOpen, error);
  // Waited for blocked in the kernel's queue for the lock, so that saves
  // follow each other as the lock is handed on, but in steps of a second at
  // most for a bounded time, with the guards run between the steps so that
  // a hang-up (which ends a step at once) or the time limit still ends the
  // visit. A lock file deleted or replaced meanwhile is no lock: it is
  // taken again.
  int64_t until = io.env.clock->MonotonicMs() + kLockWaitMs;
  for (int step_ms = 0;;) {
    if (int error = directory_->Open(kLockName, OpenMode::kCreateAppend, &file_))
      FailFileOperation(io, kLockName, FileOp::kOpen, error, RefusedEntry(error));
    int error = file_->LockWithin(step_ms);
    if (error == 0) {
      FileInfo held, named;
      error = file_->Info(&held);
      if (error == 0) error = directory_->Info(kLockName, &named);
      if (error == 0 && SameFile(held, named)) break;
    }
    file_.reset();
    if (error != 0 && error != EWOULDBLOCK && error != EAGAIN && error != EINTR)
      FailFileOperation(io, kLockName, FileOp::kOpen, error);
    int64_t left = until - io.env.clock->MonotonicMs();
    if (left <= 0)
      FailFileOperation(io, kLockName, FileOp::kOpen, EWOULDBLOCK,
                        "lock on " + std::string(kLockName) + " held for " +
                            DecimalText(kLockWaitMs / 1000) + " s by another door");
    RunGuards(io);
    // What the caller is owed goes out before the door blocks.
    if (step_ms == 0) PrepareToWait(io);
    step_ms = static_cast<int>(std::min<int64_t>(left, kLockStepMs));
  }
  FinishCutShortSave(*directory_, io.env.system_log);
}

// The lock file holds nothing then: closing it only lets the lock go, which
// a close does even when it reports an error, so that is not a failure.
SaveLock::~SaveLock() = default;

int SaveLock::WriteList(std::string_view list) { return WriteLockFile(*directory_, list); }

namespace {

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

  // Finds where each file really is and takes the lock beside ZORPY1.DAT
  // (which finishes what a change cut short left behind); then clears away
  // the temporary files such changes left.
  void Begin() {
    for (Target& target : targets_) {
      if (int error = files_.Resolve(target.name, &target.path))
        FailFileOperation(io_, target.name, FileOp::kOpen, error);
    }
    lock_ = std::make_unique<SaveLock>(io_, targets_[kDat].path);
    FileInfo wall;
    if (int error = lock_->directory().Info(".", &wall))
      FailFileOperation(io_, kLockName, FileOp::kOpen, error);
    for (Target& target : targets_) {
      target.entry = NamePart(target.path);
      std::string_view at = DirectoryPart(target.path);
      if (at != lock_->path()) {
        // Reached by another path, it may still be the wall's directory.
        std::unique_ptr<Directory> other;
        FileInfo info;
        if (int error = files_.OpenDirectory(at, &other))
          FailFileOperation(io_, target.name, FileOp::kOpen, error);
        if (other->Info(".", &info) != 0 || !SameFile(info, wall)) {
          elsewhere_.push_back(std::move(other));
          target.directory = elsewhere_.back().get();
          continue;
        }
      }
      target.directory = &lock_->directory();
      target.listed = IsWallFileName(target.entry);
    }
    for (Target& target : targets_) target.directory->RemoveTemps(target.entry);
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
      if (int error = target.directory->CreateTemp(target.entry, &target.temp, &target.file))
        FailFileOperation(io_, target.name, FileOp::kOpen, error,
                          WhyNotReplaced(*target.directory, target.entry, error));
    }
  }

  void Write(Which which, std::string_view bytes) {
    Target& target = targets_[which];
    if (int error = target.file->Write(bytes))
      FailFileOperation(io_, target.name, FileOp::kWrite, error);
  }

  // Each temporary file through to the disk and closed. A failed sync is a
  // write that could not be completed.
  void CloseAll() {
    for (Target& target : targets_) {
      if (!target.file) continue;
      if (int error = target.file->Sync())
        FailFileOperation(io_, target.name, FileOp::kWrite, error);
      // Closed even when Close reports an error, so nothing is left open.
      int error = target.file->Close();
      target.file.reset();
      if (error != 0) FailFileOperation(io_, target.name, FileOp::kClose, error);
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
  // The steps are first written down in the lock file, with what each file
  // is now, so that a change killed between them is finished by the next
  // door to take the lock.
  void Commit() {
    std::vector<PendingStep> steps;
    for (Which which : Order()) {
      Target& target = targets_[which];
      if (target.op == kKeepTarget) continue;
      if (target.op == kReplaceTarget) {
        int error = target.directory->Open(target.entry, OpenMode::kRead, &target.previous);
        target.had_none = error == ENOENT;
      }
      if (!target.listed) continue;
      PendingStep& step = steps.emplace_back();
      step.target = target.entry;
      step.target_state = StateNow(target, target.entry);
      if (target.op == kReplaceTarget) {
        step.kind = PendingStep::Kind::kRename;
        step.temp = target.temp;
        step.temp_state = StateNow(target, target.temp);
      } else if (target.op == kRemoveTarget) {
        step.kind = PendingStep::Kind::kRemove;
      } else {
        step.kind = PendingStep::Kind::kAppend;
        step.record = history_line_;
      }
    }
    WriteDown(steps);
    for (Which which : Order()) {
      Target& target = targets_[which];
      if (target.op == kReplaceTarget) {
        if (int error = target.directory->Rename(target.temp, target.entry))
          FailFileOperation(io_, target.name, FileOp::kClose, error);
        target.temp.clear();
        target.replaced = true;
      } else if (target.op == kRemoveTarget) {
        int error = target.directory->Remove(target.entry);
        if (error != 0 && error != ENOENT)
          FailFileOperation(io_, target.name, FileOp::kOpen, error);
      }
    }
    Target& history = targets_[kHis];
    if (history.op == kAppendTarget) {
      if (int error = AppendHistoryLineOnce(*history.directory, history.entry, history_line_,
                                            &appended_))
        FailFileOperation(io_, history.name, FileOp::kWrite, error);
      appended_ = HistoryAppend();  // done: nothing to take back
    }
    // Through to the disk, so that a power loss cannot undo half of it.
    for (Directory* directory : Directories()) directory->Sync();
  }

  // The line an appended record adds.
  void AppendLine(std::string line) { history_line_ = std::move(line); }

  void Finish() {
    finished_ = true;
    if (list_written_) lock_->WriteList("");
    for (Target& target : targets_) target.previous.reset();
    lock_.reset();
  }

 private:
  enum Op { kKeepTarget, kReplaceTarget, kRemoveTarget, kAppendTarget };

  struct Target {
    std::string_view name;           // the wall's name of it
    std::string path;                // where the file really is
    std::string entry;               // its name in its directory
    Directory* directory = nullptr;  // the directory that holds it
    bool listed = false;             // in the wall's directory, under a wall's name
    Op op = kKeepTarget;
    std::string temp;                // the temporary file beside it, until renamed
    std::unique_ptr<File> file;      // the temporary file while it is open
    std::unique_ptr<File> previous;  // the file it replaces, while held open
    bool had_none = false;           // there was no file to replace
    bool replaced = false;
  };

  // The order of the steps: ZORPY1.DAT last of the three when they are
  // removed, between the display files when they are replaced.
  std::array<Which, 4> Order() const {
    if (targets_[kDat].op == kRemoveTarget) return {kAns, kAsc, kDat, kHis};
    return {kAns, kDat, kAsc, kHis};
  }

  FileState StateNow(const Target& target, std::string_view entry) {
    FileInfo info;
    if (int error = target.directory->Info(entry, &info))
      FailFileOperation(io_, target.name, FileOp::kOpen, error);
    return StateOf(info);
  }

  void WriteDown(const std::vector<PendingStep>& steps) {
    if (steps.empty()) return;
    list_written_ = true;
    if (int error = lock_->WriteList(PendingListText(steps)))
      FailFileOperation(io_, kLockName, FileOp::kWrite, error);
  }

  // Each directory that holds a target the change writes, once.
  std::vector<Directory*> Directories() {
    std::vector<Directory*> directories;
    for (const Target& target : targets_) {
      if (target.op == kKeepTarget || target.op == kAppendTarget) continue;
      if (std::find(directories.begin(), directories.end(), target.directory) ==
          directories.end())
        directories.push_back(target.directory);
    }
    return directories;
  }

  // Puts the previous file back in the target's place, as far as it can: a
  // target that had none is removed again; one that could not be held open
  // stays replaced.
  void Restore(Target& target) {
    Directory& directory = *target.directory;
    if (!target.previous) {
      if (target.had_none) directory.Remove(target.entry);
      return;
    }
    std::string temp;
    std::unique_ptr<File> copy;
    if (directory.CreateTemp(target.entry, &temp, &copy) != 0) return;
    bool copied = true;
    char buffer[4096];
    for (size_t got = 0;;) {
      if (target.previous->Read(buffer, sizeof buffer, &got) != 0) {
        copied = false;
        break;
      }
      if (got == 0) break;
      if (copy->Write(std::string_view(buffer, got)) != 0) {
        copied = false;
        break;
      }
    }
    copied = copied && copy->Sync() == 0;
    copied = copy->Close() == 0 && copied;
    if (!copied || directory.Rename(temp, target.entry) != 0) directory.Remove(temp);
  }

  void Abandon() {
    for (Target& target : targets_) target.file.reset();
    // An append that failed part way (its sync, say) is taken back.
    Target& history = targets_[kHis];
    if (history.directory) UndoHistoryAppend(*history.directory, history.entry, appended_);
    for (auto it = targets_.rbegin(); it != targets_.rend(); ++it) {
      if (it->replaced) Restore(*it);
    }
    for (Target& target : targets_) {
      if (!target.temp.empty()) target.directory->Remove(target.temp);
      target.previous.reset();
    }
    if (list_written_) lock_->WriteList("");
    lock_.reset();
  }

  Layer& io_;
  Files& files_;
  std::array<Target, 4> targets_;
  std::unique_ptr<SaveLock> lock_;
  std::vector<std::unique_ptr<Directory>> elsewhere_;  // targets' directories but the wall's
  std::string history_line_;
  HistoryAppend appended_;
  bool list_written_ = false;
  bool finished_ = false;
};

}  // namespace

void FinishCutShortSaves(Files& files, SystemLog* system_log) {
  std::string dat_path;
  if (files.Resolve(kDatName, &dat_path) != 0) return;
  std::unique_ptr<Directory> wall;
  if (files.OpenDirectory(DirectoryPart(dat_path), &wall) != 0) return;
  // No save yet; or a lock file that is no regular file, which the next
  // save refuses.
  std::unique_ptr<File> lock;
  if (wall->Open(kLockName, OpenMode::kAppend, &lock) != 0) return;
  int64_t size = 0;
  FileInfo held, named;
  if (lock->Size(&size) == 0 && size > 0 && lock->TryLock() == 0 && lock->Info(&held) == 0 &&
      wall->Info(kLockName, &named) == 0 && SameFile(held, named))
    FinishCutShortSave(*wall, system_log);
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

void ClearOneLiner(Layer& io) {
  ChangeWall(io, nullptr, [] {
    WallChange change;
    change.one_liner = WallChange::kRemove;
    return change;
  });
}

}  // namespace zorpy
