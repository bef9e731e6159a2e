// The door's files, in the shape of an Env that hands out file objects.
// Files stands for the node directory, where names are DOS names: a file
// opened for reading or appending is found ignoring case, new files are
// made in capitals, and symbolic links are followed; a name holding a "/" is
// a path relative to the node directory, used as it is. Files::Open hands
// out a File, which reads, writes, syncs, locks and closes its open file
// itself; Files::OpenDirectory hands out a Directory over one directory,
// where a save replaces files: there names are exact, never paths, and no
// symbolic link is ever followed, so that what a directory others may write
// holds cannot steer a call to a file elsewhere. Every call returns 0 or
// the errno of the failure. PosixFiles is the real one; FilesWrapper,
// FileWrapper and DirectoryWrapper forward every call, for doubles that
// change only the calls they intercept.
#ifndef ZORPY_HOST_FILES_H_
#define ZORPY_HOST_FILES_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace zorpy {

enum class OpenMode {
  kRead,          // an existing file, for reading
  kAppend,        // an existing file; every write goes to its end
  kCreateAppend,  // as kAppend, created empty when missing
  kCreate,        // created, or truncated when it exists, for writing
};

// What a name stands for, as a look that follows no link sees it, or what
// an open file is.
struct FileInfo {
  enum class Kind { kMissing, kRegular, kDirectory, kLink, kOther };
  Kind kind = Kind::kMissing;
  uint64_t device = 0;
  uint64_t inode = 0;
  int64_t size = 0;
  int64_t modified_ns = 0;  // when its data last changed, in ns since 1970
  uint32_t owner = 0;       // user id
  uint32_t group = 0;       // group id
  uint32_t mode = 0;        // permission bits, 07777
  uint32_t links = 0;       // names it has (hard links)
};

// The same file (device and inode), neither of them missing.
inline bool SameFile(const FileInfo& a, const FileInfo& b) {
  return a.kind != FileInfo::Kind::kMissing && b.kind != FileInfo::Kind::kMissing &&
         a.device == b.device && a.inode == b.inode;
}

// One place on the way from a name to where writing it lands: the entry
// itself, then each link's target in turn.
struct PathStep {
  std::string path;    // from the node directory, or absolute
  FileInfo info;       // what is there, a link not followed
  FileInfo directory;  // the directory that holds it (kMissing: none)
};

// One open file. It belongs to whoever holds it and closes itself when it
// goes, with the error unseen: where a failed close matters (a file written
// to be kept), call Close and look at what it returns. After Close every
// call but Close returns EBADF, and Close again returns 0.
class File {
 public:
  virtual ~File() = default;

  // Reads up to `size` bytes from where the last Read or Seek left off;
  // `*got` 0 means the end of the file. On failure *got is left as it was.
  // Waits only as the disk does.
  virtual int Read(char* buffer, size_t size, size_t* got) = 0;
  // Writes all of `bytes` (at the end of the file in an append mode) with
  // one write call where it can, so that lines written whole by several
  // nodes never mix. A write that fails part way leaves none of `bytes` in
  // the file when it can undo it. Waits only as the disk does.
  virtual int Write(std::string_view bytes) = 0;
  // The size of the open file now (not of whatever its name holds since).
  // On failure *size is left as it was.
  virtual int Size(int64_t* size) = 0;
  // Moves where the next Read starts, counted from the start of the file.
  // On failure the place stays.
  virtual int Seek(int64_t offset) = 0;
  // Waits, for as long as it takes, for an exclusive advisory lock on the
  // open file, held until the file is closed.
  virtual int Lock() = 0;
  // As Lock without waiting: EWOULDBLOCK while another holds the lock, and
  // then nothing is held.
  virtual int TryLock() = 0;
  // As Lock, waiting `timeout_ms` at most (0 or less: as TryLock), blocked
  // in the kernel's queue for the lock rather than trying again: 0 once it
  // is held; EWOULDBLOCK when the time ran out first, EINTR when a signal
  // (a hang-up) came first, and then nothing is held.
  virtual int LockWithin(int timeout_ms) = 0;
  // What the open file is (never kMissing nor kLink). On failure *info is
  // left as it was.
  virtual int Info(FileInfo* info) = 0;
  // Writes the open file's data through to the disk, waiting until it is
  // there. A failure means what was written may not last.
  virtual int Sync() = 0;
  // Closes the file. It is closed afterwards, and its lock let go, also
  // when this reports an error (a write the disk refused late, say).
  virtual int Close() = 0;
};

// One directory, held open, for replacing files in it in one step (write a
// temporary file, Sync, Close, Rename it onto the target, Sync the
// directory). A name is one entry of it: never empty, ".", "..", or
// holding a "/" (EINVAL), found exactly as given, and never followed when
// it is a symbolic link.
class Directory {
 public:
  virtual ~Directory() = default;

  // Opens `name` as `mode` says, as Files::Open does but for the name and
  // links: a link is ELOOP, for every mode, and nothing is made where it
  // points. Only a regular file opens: a directory is EISDIR; anything else
  // is ENOENT for reading, as if missing, and EINVAL for writing.
  virtual int Open(std::string_view name, OpenMode mode, std::unique_ptr<File>* file) = 0;
  // What `name` is, a link not followed; "." is the directory itself. A
  // name that is not there is kMissing, not a failure. On failure *info is
  // left as it was.
  virtual int Info(std::string_view name, FileInfo* info) = 0;
  // Stores in *file a new, empty file open for writing, under a unique,
  // unpredictable name beside `name` that IsTempName knows for it, and that
  // name in *temp_name. It gets the mode of the file `name` (and its owner
  // and group where it may), else 0666 less the umask. A file `name` that
  // is read-only, or that this process may not write, is refused with
  // EACCES, and so is a link. On failure neither is changed and no file is
  // left behind.
  virtual int CreateTemp(std::string_view name, std::string* temp_name,
                         std::unique_ptr<File>* file) = 0;
  // Removes every temporary file CreateTemp made for `name` that is still
  // there, as a crashed run leaves them. On failure some may stay.
  virtual int RemoveTemps(std::string_view name) = 0;
  // Puts `from` in the place of `to` in one step: a reader of `to` sees the
  // old file or the new, never neither. A link at `to` is replaced, not
  // followed. On failure both are as they were.
  virtual int Rename(std::string_view from, std::string_view to) = 0;
  // Removes the entry `name` (a link itself, never what it points to); on
  // failure it stays.
  virtual int Remove(std::string_view name) = 0;
  // Writes the directory through to the disk, waiting until it is there,
  // so that the renames done in it last.
  virtual int Sync() = 0;
};

// Whether `name` is one CreateTemp makes for `target`: "." target "."
// sixteen hexadecimal digits ".tmp", hidden and never the same twice.
bool IsTempName(std::string_view name, std::string_view target);

class Files {
 public:
  virtual ~Files() = default;

  // Opens `name` as `mode` says. On success *file holds it (a file *file
  // held before is closed); on failure *file is left as it was and no file
  // is made. Never waits for a FIFO or a device: for reading only a regular
  // file opens (a directory is EISDIR, anything else ENOENT, as if missing).
  virtual int Open(std::string_view name, OpenMode mode, std::unique_ptr<File>* file) = 0;
  // The path where writing `name` really lands: the name as Open finds it,
  // with its symbolic links followed to the final target, also when that
  // target does not exist yet. On failure *path is left as it was. Changes
  // nothing on the disk.
  virtual int Resolve(std::string_view name, std::string* path) = 0;
  // Opens the directory at `path` (relative to the node directory, as
  // Resolve's paths are, its links followed; "" is the node directory). On
  // failure *directory is left as it was.
  virtual int OpenDirectory(std::string_view path, std::unique_ptr<Directory>* directory) = 0;
};

// The directory part of a path with its "/" (empty for a bare name), and
// the rest, the name of the entry in it.
std::string_view DirectoryPart(std::string_view path);
std::string_view NamePart(std::string_view path);

// Whether `a` and `b` are one name ignoring the case of ASCII letters, as
// the door and its tools find names.
constexpr bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
  auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (upper(a[i]) != upper(b[i])) return false;
  }
  return true;
}

// Forwards every call to a target, so that a wrapper overrides only the calls
// it changes. The target must outlive the wrapper.
class FilesWrapper : public Files {
 public:
  explicit FilesWrapper(Files* target) : target_(target) {}

  Files* target() const { return target_; }

  int Open(std::string_view name, OpenMode mode, std::unique_ptr<File>* file) override {
    return target_->Open(name, mode, file);
  }
  int Resolve(std::string_view name, std::string* path) override {
    return target_->Resolve(name, path);
  }
  int OpenDirectory(std::string_view path, std::unique_ptr<Directory>* directory) override {
    return target_->OpenDirectory(path, directory);
  }

 private:
  Files* target_;
};

// Forwards every call to the file it owns.
class FileWrapper : public File {
 public:
  explicit FileWrapper(std::unique_ptr<File> target) : target_(std::move(target)) {}

  File& target() const { return *target_; }

  int Read(char* buffer, size_t size, size_t* got) override {
    return target_->Read(buffer, size, got);
  }
  int Write(std::string_view bytes) override { return target_->Write(bytes); }
  int Size(int64_t* size) override { return target_->Size(size); }
  int Seek(int64_t offset) override { return target_->Seek(offset); }
  int Lock() override { return target_->Lock(); }
  int TryLock() override { return target_->TryLock(); }
  int LockWithin(int timeout_ms) override { return target_->LockWithin(timeout_ms); }
  int Info(FileInfo* info) override { return target_->Info(info); }
  int Sync() override { return target_->Sync(); }
  int Close() override { return target_->Close(); }

 private:
  std::unique_ptr<File> target_;
};

// Forwards every call to the directory it owns.
class DirectoryWrapper : public Directory {
 public:
  explicit DirectoryWrapper(std::unique_ptr<Directory> target) : target_(std::move(target)) {}

  Directory& target() const { return *target_; }

  int Open(std::string_view name, OpenMode mode, std::unique_ptr<File>* file) override {
    return target_->Open(name, mode, file);
  }
  int Info(std::string_view name, FileInfo* info) override { return target_->Info(name, info); }
  int CreateTemp(std::string_view name, std::string* temp_name,
                 std::unique_ptr<File>* file) override {
    return target_->CreateTemp(name, temp_name, file);
  }
  int RemoveTemps(std::string_view name) override { return target_->RemoveTemps(name); }
  int Rename(std::string_view from, std::string_view to) override {
    return target_->Rename(from, to);
  }
  int Remove(std::string_view name) override { return target_->Remove(name); }
  int Sync() override { return target_->Sync(); }

 private:
  std::unique_ptr<Directory> target_;
};

}  // namespace zorpy

#endif  // ZORPY_HOST_FILES_H_
