#include "wall/one_liner_files.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <memory>
#include <string>
#include <vector>

#include "io/char_codes.h"
#include "io/file_failure.h"
#include "io/guards.h"
#include "io/text.h"
#include "wall/pending_list.h"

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

constexpr int kLockWaitMs = 10000;
constexpr int kLockRetryMs = 50;

// Replaces what the lock file holds, through to the disk.
int WriteLockFile(Directory& wall, std::string_view bytes) {
  std::unique_ptr<File> file;
  if (int error = wall.Open(kLockName, OpenMode::kCreate, &file)) return error;
  int error = bytes.empty() ? 0 : file->Write(bytes);
  if (error == 0) error = file->Sync();
  int closed = file->Close();
  return error != 0 ? error : closed;
}

// Under the lock: a save cut short between its renames is finished (every
// temporary file still there is renamed onto its target); one cut short
// while it was writing its list down had renamed nothing, and its temporary
// files go with the others. A list that is void is reported and nothing is
// done. Then the list is cleared.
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
    : io_(io), path_(DirectoryPart(dat_path)) {
  Files& files = *io.env.files;
  if (int error = files.OpenDirectory(path_, &directory_))
    FailFileOperation(io, kLockName, FileOp::kOpen, error);
  // Taken without waiting on a holder that is stopped or hung: tried again
  // every little while, for a bounded time, with the guards run between
  // tries so that a hang-up or the time limit still ends the visit. A lock
  // file deleted or replaced meanwhile is no lock: it is taken again.
  int64_t until = io.env.clock->MonotonicMs() + kLockWaitMs;
  for (;;) {
    if (int error = directory_->Open(kLockName, OpenMode::kCreateAppend, &file_))
      FailFileOperation(io, kLockName, FileOp::kOpen, error);
    int error = file_->TryLock();
    if (error == 0) {
      FileInfo held, named;
      error = file_->Info(&held);
      if (error == 0) error = directory_->Info(kLockName, &named);
      if (error == 0 && SameFile(held, named)) break;
    }
    file_.reset();
    if (error != 0 && error != EWOULDBLOCK && error != EAGAIN)
      FailFileOperation(io, kLockName, FileOp::kOpen, error);
    if (io.env.clock->MonotonicMs() >= until)
      FailFileOperation(io, kLockName, FileOp::kOpen, EWOULDBLOCK);
    Pause(io, kLockRetryMs);
    CountTime(io);
    RunGuards(io);
  }
  FinishCutShortSave(*directory_, io.env.system_log);
}

// The lock file holds nothing then: closing it only lets the lock go, which
// a close does even when it reports an error, so that is not a failure.
SaveLock::~SaveLock() = default;

int SaveLock::WriteList(std::string_view list) { return WriteLockFile(*directory_, list); }

namespace {

// One save in progress: the three temporary files beside their targets and
// the lock. Unless Finish is reached, the destructor (also when the run ends
// through a failure, here or in the log) puts back every target already
// replaced, removes the temporary files and lets the lock go.
class PendingSave {
 public:
  explicit PendingSave(Layer& io) : io_(io), files_(*io.env.files) {
    for (std::string_view name : kSavedFiles) targets_.emplace_back().name = name;
  }
  ~PendingSave() {
    if (!finished_) Abandon();
  }
  PendingSave(const PendingSave&) = delete;
  PendingSave& operator=(const PendingSave&) = delete;

  // Finds where each file really is and takes the lock beside ZORPY1.DAT
  // (which finishes what a save cut short left behind); then clears away
  // the temporary files such saves left.
  void Begin() {
    for (Target& target : targets_) {
      if (int error = files_.Resolve(target.name, &target.path))
        FailFileOperation(io_, target.name, FileOp::kOpen, error);
    }
    lock_ = std::make_unique<SaveLock>(io_, Find(kDatName).path);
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
      target.listed = IsSavedFileName(target.entry);
    }
    for (Target& target : targets_) target.directory->RemoveTemps(target.entry);
  }

  void CreateAll() {
    for (Target& target : targets_) {
      if (int error = target.directory->CreateTemp(target.entry, &target.temp, &target.file))
        FailFileOperation(io_, target.name, FileOp::kOpen, error);
    }
  }

  void Write(std::string_view name, std::string_view bytes) {
    Target& target = Find(name);
    if (int error = target.file->Write(bytes))
      FailFileOperation(io_, target.name, FileOp::kWrite, error);
  }

  // Each temporary file through to the disk and closed. A failed sync is a
  // write that could not be completed.
  void CloseAll() {
    for (Target& target : targets_) {
      if (int error = target.file->Sync())
        FailFileOperation(io_, target.name, FileOp::kWrite, error);
      // Closed even when Close reports an error, so nothing is left open.
      int error = target.file->Close();
      target.file.reset();
      if (error != 0) FailFileOperation(io_, target.name, FileOp::kClose, error);
    }
  }

  // Renames each temporary file onto its target; the rename is where the
  // file is closed into place, so its failure counts as a failed close. The
  // file being replaced is held open first, so that a failure of a later
  // rename can still put it back.
  //
  // The renames are first written down in the lock file, with what each
  // temporary file and target is now, so that a save killed between them is
  // finished by the next door to take the lock.
  void ReplaceAll() {
    for (Target& target : targets_) {
      int error = target.directory->Open(target.entry, OpenMode::kRead, &target.previous);
      target.had_none = error == ENOENT;
    }
    std::vector<PendingStep> steps;
    for (const Target& target : targets_) {
      if (!target.listed) continue;
      PendingStep& step = steps.emplace_back();
      step.temp = target.temp;
      step.temp_state = StateNow(target, target.temp);
      step.target = target.entry;
      step.target_state = StateNow(target, target.entry);
    }
    WriteDown(steps);
    for (Target& target : targets_) {
      if (int error = target.directory->Rename(target.temp, target.entry))
        FailFileOperation(io_, target.name, FileOp::kClose, error);
      target.temp.clear();
      target.replaced = true;
    }
    // Through to the disk, so that a power loss cannot undo half of it.
    for (Directory* directory : Directories()) directory->Sync();
  }

  // Removes each target, ZORPY1.DAT last: a wall left with only its
  // ZORPY1.DAT already reads as empty.
  //
  // The removals are written down in the lock file first, as the renames
  // of a save are, so that a clear killed half way is finished by the next
  // door to take the lock.
  void RemoveAll() {
    std::vector<Target*> order;
    for (Target& target : targets_) {
      if (target.name != kDatName) order.push_back(&target);
    }
    order.push_back(&Find(kDatName));
    std::vector<PendingStep> steps;
    for (const Target* target : order) {
      if (!target->listed) continue;
      PendingStep& step = steps.emplace_back();
      step.kind = PendingStep::Kind::kRemove;
      step.target = target->entry;
      step.target_state = StateNow(*target, target->entry);
    }
    WriteDown(steps);
    for (const Target* target : order) {
      int error = target->directory->Remove(target->entry);
      if (error != 0 && error != ENOENT)
        FailFileOperation(io_, target->name, FileOp::kOpen, error);
    }
  }

  void Finish() {
    finished_ = true;
    if (list_written_) lock_->WriteList("");
    for (Target& target : targets_) target.previous.reset();
    lock_.reset();
  }

 private:
  struct Target {
    std::string_view name;           // the wall's name of it
    std::string path;                // where the file really is
    std::string entry;               // its name in its directory
    Directory* directory = nullptr;  // the directory that holds it
    bool listed = false;             // in the wall's directory, under a wall's name
    std::string temp;                // the temporary file beside it, until renamed
    std::unique_ptr<File> file;      // the temporary file while it is open
    std::unique_ptr<File> previous;  // the file it replaces, while held open
    bool had_none = false;           // there was no file to replace
    bool replaced = false;
  };

  Target& Find(std::string_view name) {
    for (Target& target : targets_) {
      if (target.name == name) return target;
    }
    return targets_.front();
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

  // Each directory that holds a target, once.
  std::vector<Directory*> Directories() {
    std::vector<Directory*> directories;
    for (const Target& target : targets_) {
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
  std::vector<Target> targets_;
  std::unique_ptr<SaveLock> lock_;
  std::vector<std::unique_ptr<Directory>> elsewhere_;  // targets' directories but the wall's
  bool list_written_ = false;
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

void SaveOneLiner(Layer& io, WallLog& log, const OneLinerEntry& entry) {
  PendingSave save(io);
  save.Begin();
  save.CreateAll();
  // The save's two lines in one write, so that no other node's line comes
  // between them.
  log.Append(log.TimeText() + " - " + entry.Author + " has Written a New ZoRpY/*/oNE " +
             kBs + "liNEr..\r\n" + CentredText(entry));
  save.Write(kDatName, DatFileBytes(entry));
  save.Write(kAnsName, AnsFileBytes(entry));
  save.Write(kAscName, AscFileBytes(entry));
  save.CloseAll();
  save.ReplaceAll();
  save.Finish();
}

void ClearOneLiner(Layer& io) {
  PendingSave clear(io);
  clear.Begin();
  clear.RemoveAll();
  clear.Finish();
}

}  // namespace zorpy
