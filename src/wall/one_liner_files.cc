#include "wall/one_liner_files.h"

#include <algorithm>
#include <array>
#include <cerrno>

#include "io/char_codes.h"
#include "io/file_failure.h"
#include "io/text.h"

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

// One save in progress: the three temporary files beside their targets and
// the lock. Unless Finish is reached, the destructor (also when the run ends
// through a failure, here or in the log) puts back every target already
// replaced, removes the temporary files and lets the lock go.
class PendingSave {
 public:
  enum Which { kAns, kDat, kAsc };

  explicit PendingSave(Layer& io) : io_(io), files_(*io.env.files) {
    targets_[kAns].name = kAnsName;
    targets_[kDat].name = kDatName;
    targets_[kAsc].name = kAscName;
  }
  ~PendingSave() {
    if (!finished_) Abandon();
  }
  PendingSave(const PendingSave&) = delete;
  PendingSave& operator=(const PendingSave&) = delete;

  // Finds where each file really is and takes the lock beside ZORPY1.DAT.
  void Begin() {
    for (Target& target : targets_) {
      if (int error = files_.Resolve(target.name, &target.path))
        FailFileOperation(io_, target.name, FileOp::kOpen, error);
    }
    std::string lock_path =
        std::string(DirectoryOf(targets_[kDat].path)) + std::string(kLockName);
    if (int error = files_.Open(lock_path, OpenMode::kCreateAppend, &lock_))
      FailFileOperation(io_, kLockName, FileOp::kOpen, error);
    if (int error = files_.Lock(lock_))
      FailFileOperation(io_, kLockName, FileOp::kOpen, error);
  }

  void CreateAll() {
    for (Target& target : targets_) {
      if (int error =
              files_.CreateTemp(target.path, &target.temp, &target.handle))
        FailFileOperation(io_, target.name, FileOp::kOpen, error);
    }
  }

  void Write(Which which, std::string_view bytes) {
    Target& target = targets_[which];
    if (int error = files_.Write(target.handle, bytes))
      FailFileOperation(io_, target.name, FileOp::kWrite, error);
  }

  // Each temporary file through to the disk and closed. A failed sync is a
  // write that could not be completed.
  void CloseAll() {
    for (Target& target : targets_) {
      if (int error = files_.Sync(target.handle))
        FailFileOperation(io_, target.name, FileOp::kWrite, error);
      int handle = target.handle;
      target.handle = -1;  // closed even when Close reports an error
      if (int error = files_.Close(handle))
        FailFileOperation(io_, target.name, FileOp::kClose, error);
    }
  }

  // Renames each temporary file onto its target; the rename is where the
  // file is closed into place, so its failure counts as a failed close. The
  // file being replaced is held open first, so that a failure of a later
  // rename can still put it back.
  void ReplaceAll() {
    for (Target& target : targets_) {
      int error = files_.Open(target.path, OpenMode::kRead, &target.previous);
      if (error != 0) target.previous = -1;
      target.had_none = error == ENOENT;
    }
    for (Target& target : targets_) {
      if (int error = files_.Rename(target.temp, target.path))
        FailFileOperation(io_, target.name, FileOp::kClose, error);
      target.temp.clear();
      target.replaced = true;
    }
  }

  // Removes each target, the display files first: a wall left with only
  // its ZORPY1.DAT already reads as empty.
  void RemoveAll() {
    for (Which which : {kAns, kAsc, kDat}) {
      Target& target = targets_[which];
      int error = files_.Remove(target.path);
      if (error != 0 && error != ENOENT)
        FailFileOperation(io_, target.name, FileOp::kOpen, error);
    }
  }

  // The lock file holds nothing: closing it only lets the lock go, which a
  // close does even when it reports an error, so that is not a failure.
  void Finish() {
    finished_ = true;
    for (Target& target : targets_) CloseQuietly(&target.previous);
    CloseQuietly(&lock_);
  }

 private:
  struct Target {
    std::string_view name;
    std::string path;       // where the file really is
    std::string temp;       // the temporary file beside it, until renamed
    int handle = -1;        // the temporary file while it is open
    int previous = -1;      // the file it replaces, while held open
    bool had_none = false;  // there was no file to replace
    bool replaced = false;
  };

  void CloseQuietly(int* handle) {
    if (*handle >= 0) files_.Close(*handle);
    *handle = -1;
  }

  // Puts the previous file back in the target's place, as far as it can: a
  // target that had none is removed again; one that could not be held open
  // stays replaced.
  void Restore(Target& target) {
    if (target.previous < 0) {
      if (target.had_none) files_.Remove(target.path);
      return;
    }
    std::string temp;
    int handle = -1;
    if (files_.CreateTemp(target.path, &temp, &handle) != 0) return;
    bool copied = true;
    char buffer[4096];
    for (size_t got = 0;;) {
      if (files_.Read(target.previous, buffer, sizeof buffer, &got) != 0) {
        copied = false;
        break;
      }
      if (got == 0) break;
      if (files_.Write(handle, std::string_view(buffer, got)) != 0) {
        copied = false;
        break;
      }
    }
    copied = copied && files_.Sync(handle) == 0;
    copied = files_.Close(handle) == 0 && copied;
    if (!copied || files_.Rename(temp, target.path) != 0) files_.Remove(temp);
  }

  void Abandon() {
    for (Target& target : targets_) CloseQuietly(&target.handle);
    for (auto it = targets_.rbegin(); it != targets_.rend(); ++it) {
      if (it->replaced) Restore(*it);
    }
    for (Target& target : targets_) {
      if (!target.temp.empty()) files_.Remove(target.temp);
      CloseQuietly(&target.previous);
    }
    CloseQuietly(&lock_);
  }

  Layer& io_;
  Files& files_;
  std::array<Target, 3> targets_;
  int lock_ = -1;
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
  return Lines({"", Esc("[0;30m") + Esc("[2J") + Esc("[0;30m") + "\x02\x05",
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

void SaveOneLiner(Layer& io, WallLog& log, const OneLinerEntry& entry) {
  PendingSave save(io);
  save.Begin();
  save.CreateAll();
  log.Append(log.TimeText() + " - " + entry.Author +
             " has Written a New ZoRpY/*/oNE " + kBs + "liNEr..");
  save.Write(PendingSave::kDat, DatFileBytes(entry));
  log.Append(CentredText(entry));
  save.Write(PendingSave::kAns, AnsFileBytes(entry));
  save.Write(PendingSave::kAsc, AscFileBytes(entry));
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
