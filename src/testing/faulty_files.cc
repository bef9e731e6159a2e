/*
 * Puts planned errors and actions in front of real file calls. Files opened here or through a
 * wrapped directory are wrapped in turn, and their calls report to the one Check, so counts run
 * across handles and not per file. When Check returns an error the real call is skipped, except
 * for Close. The wrappers hold a reference to their FaultyFiles, which must outlive them.
 */
#include "testing/faulty_files.h"

#include <cerrno>
#include <utility>

namespace zorpy {

namespace {

bool Holds(std::string_view name, std::string_view part) {
  return name.find(part) != std::string_view::npos;
}

// A file of FaultyFiles: each call checked under the file's name first.
class FaultyFile : public FileWrapper {
 public:
  FaultyFile(FaultyFiles* files, std::unique_ptr<File> file, std::string name)
      : FileWrapper(std::move(file)), files_(*files), name_(std::move(name)) {}

  int Read(char* buffer, size_t size, size_t* got) override {
    if (int error = files_.Check(FileCall::kRead, name_)) return error;
    return FileWrapper::Read(buffer, size, got);
  }
  int Write(std::string_view bytes) override {
    if (int error = files_.Check(FileCall::kWrite, name_)) return error;
    return FileWrapper::Write(bytes);
  }
  int Size(int64_t* size) override {
    if (int error = files_.Check(FileCall::kSize, name_)) return error;
    return FileWrapper::Size(size);
  }
  int Seek(int64_t offset) override {
    if (int error = files_.Check(FileCall::kSeek, name_)) return error;
    return FileWrapper::Seek(offset);
  }
  int Lock() override {
    if (int error = files_.Check(FileCall::kLock, name_)) return error;
    return FileWrapper::Lock();
  }
  // Counted and failed as Lock: to the door both take the same lock.
  int TryLock() override {
    if (int error = files_.Check(FileCall::kLock, name_)) return error;
    return FileWrapper::TryLock();
  }
  int LockWithin(int timeout_ms) override {
    if (int error = files_.Check(FileCall::kLock, name_)) return error;
    return files_.LockWithin(target(), timeout_ms);
  }
  int Sync() override {
    if (int error = files_.Check(FileCall::kSync, name_)) return error;
    return FileWrapper::Sync();
  }
  // Counted only while the file is open, as the real Close does something
  // only then; even a failed Close releases the file.
  int Close() override {
    if (closed_) return 0;
    closed_ = true;
    // closed_ is set before this, so the destructor's own Close adds no second record. A planned
    // error does not skip the real Close, and it takes precedence over its result.
    int error = files_.Check(FileCall::kClose, name_);
    int result = FileWrapper::Close();
    return error ? error : result;
  }
  // A file dropped without Close is still closed and counted here, but its error is lost.
  ~FaultyFile() override { Close(); }

 private:
  FaultyFiles& files_;
  std::string name_;
  bool closed_ = false;
};

// A directory of FaultyFiles: its entries are named by the directory's path
// and their own name.
class FaultyDirectory : public DirectoryWrapper {
 public:
  FaultyDirectory(FaultyFiles* files, std::unique_ptr<Directory> directory, std::string path)
      : DirectoryWrapper(std::move(directory)), files_(*files), path_(std::move(path)) {}

  int Open(std::string_view name, OpenMode mode, std::unique_ptr<File>* file) override {
    std::string full = Full(name);
    if (int error = files_.Check(FileCall::kOpen, full)) return error;
    std::unique_ptr<File> opened;
    if (int error = DirectoryWrapper::Open(name, mode, &opened)) return error;
    *file = files_.Wrap(std::move(opened), full);
    return 0;
  }
  int CreateTemp(std::string_view name, std::string* temp_name,
                 std::unique_ptr<File>* file) override {
    // The temporary name is not known yet, so this check uses the wanted name; later calls on the
    // file are checked under the temporary one.
    if (int error = files_.Check(FileCall::kCreateTemp, Full(name))) return error;
    std::unique_ptr<File> made;
    if (int error = DirectoryWrapper::CreateTemp(name, temp_name, &made)) return error;
    *file = files_.Wrap(std::move(made), Full(*temp_name));
    return 0;
  }
  int Rename(std::string_view from, std::string_view to) override {
    // Both names go to one check, so a fault on either the old or the new name stops the rename.
    if (int error = files_.Check(FileCall::kRename, Full(from), Full(to))) return error;
    return DirectoryWrapper::Rename(from, to);
  }
  int Remove(std::string_view name) override {
    if (int error = files_.Check(FileCall::kRemove, Full(name))) return error;
    return DirectoryWrapper::Remove(name);
  }

 private:
  // Path WALL and name A.DAT give WALL/A.DAT, as does path WALL/; an empty path leaves the bare
  // name.
  std::string Full(std::string_view name) const {
    if (path_.empty()) return std::string(name);
    return path_.ends_with('/') ? path_ + std::string(name) : path_ + "/" + std::string(name);
  }

  FaultyFiles& files_;
  std::string path_;
};

}  // namespace

int FaultyFiles::LockWithin(File& file, int timeout_ms) {
  if (!clock_) return file.LockWithin(timeout_ms);
  // With a clock there is one try and no real wait: if the lock is held elsewhere, the whole
  // timeout passes in virtual time and EWOULDBLOCK is returned without a second try.
  int error = file.TryLock();
  if (error == EWOULDBLOCK && timeout_ms > 0) clock_->Advance(timeout_ms);
  return error;
}

void FaultyFiles::Fail(FileCall call, std::string_view name_part, int error, int nth) {
  faults_.push_back(Fault{call, std::string(name_part), error, nth});
}

void FaultyFiles::Before(FileCall call, std::string_view name_part,
                         std::function<void()> action, int nth) {
  actions_.push_back(Action{call, std::string(name_part), std::move(action), nth});
}

int FaultyFiles::Calls(FileCall call, std::string_view name_part) const {
  int count = 0;
  for (const Record& record : calls_) {
    // A rename whose two names both match counts once. Calls that were made to fail count as well,
    // since Check records before it decides.
    if (record.call == call &&
        (Holds(record.name, name_part) || Holds(record.other_name, name_part))) {
      ++count;
    }
  }
  return count;
}

int FaultyFiles::Check(FileCall call, std::string_view name, std::string_view other_name) {
  calls_.push_back(Record{call, std::string(name), std::string(other_name)});
  for (Action& action : actions_) {
    if (action.call != call) continue;
    if (!Holds(name, action.name_part) && !Holds(other_name, action.name_part)) continue;
    // Equality makes an action run once: with nth 2 it runs at the second matching call and not at
    // the third. Actions come before faults, so a fault added by one can hit this same call.
    if (++action.seen == action.nth) action.action();
  }
  int error = 0;
  for (Fault& fault : faults_) {
    if (fault.call != call) continue;
    if (!Holds(name, fault.name_part) && !Holds(other_name, fault.name_part)) continue;
    // A matching fault counts the call even when an earlier one has set the error; of two due at
    // once, the first added wins and the other is spent.
    if (++fault.seen == fault.nth && error == 0) error = fault.error;
  }
  return error;
}

std::unique_ptr<File> FaultyFiles::Wrap(std::unique_ptr<File> file, std::string name) {
  return std::make_unique<FaultyFile>(this, std::move(file), std::move(name));
}

int FaultyFiles::Open(std::string_view name, OpenMode mode, std::unique_ptr<File>* file) {
  if (int error = Check(FileCall::kOpen, name)) return error;
  std::unique_ptr<File> opened;
  if (int error = FilesWrapper::Open(name, mode, &opened)) return error;
  *file = Wrap(std::move(opened), std::string(name));
  return 0;
}

int FaultyFiles::Resolve(std::string_view name, std::string* path) {
  if (int error = Check(FileCall::kResolve, name)) return error;
  return FilesWrapper::Resolve(name, path);
}

int FaultyFiles::OpenDirectory(std::string_view path, std::unique_ptr<Directory>* directory) {
  std::unique_ptr<Directory> opened;
  // Opening the directory itself is not checked. Its path is kept to build full names, so a name
  // part can pick out one directory.
  if (int error = FilesWrapper::OpenDirectory(path, &opened)) return error;
  *directory = std::make_unique<FaultyDirectory>(this, std::move(opened), std::string(path));
  return 0;
}

}  // namespace zorpy
