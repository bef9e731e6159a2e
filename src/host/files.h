// DOS files in the node directory. Names are DOS names; a file opened for
// reading or appending is found ignoring case, new files are made in capitals,
// and symbolic links are followed. A name holding a "/" is a path relative to
// the node directory, used as it is. Every call returns 0 or the errno of the
// failure. PosixFiles is the real one; FilesWrapper forwards every call to
// another Files, for doubles that change only the calls they intercept.
#ifndef ZORPY_HOST_FILES_H_
#define ZORPY_HOST_FILES_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zorpy {

enum class OpenMode {
  kRead,          // an existing file, for reading
  kAppend,        // an existing file; every write goes to its end
  kCreateAppend,  // as kAppend, created empty when missing
  kCreate,        // created, or truncated when it exists, for writing
};

class Files {
 public:
  virtual ~Files() = default;

  virtual int Open(std::string_view name, OpenMode mode, int* handle) = 0;
  // Reads up to `size` bytes; `*got` 0 means the end of the file.
  virtual int Read(int handle, char* buffer, size_t size, size_t* got) = 0;
  // Writes all of `bytes` with one write call where it can. A write that
  // fails part way leaves none of `bytes` in the file when it can undo it.
  virtual int Write(int handle, std::string_view bytes) = 0;
  virtual int Size(int handle, int64_t* size) = 0;
  // Moves where the next Read starts, counted from the start of the file.
  virtual int Seek(int handle, int64_t offset) = 0;
  // Waits for an exclusive advisory lock on the open file, held until Close.
  virtual int Lock(int handle) = 0;
  // As Lock without waiting: EWOULDBLOCK while another holds the lock.
  virtual int TryLock(int handle) = 0;
  // Whether `name` (as Open finds it) still names the open file: the same
  // device and inode. A name that is gone is not the file.
  virtual int SameFile(int handle, std::string_view name, bool* same) = 0;
  virtual int Close(int handle) = 0;

  // For replacing a file in one step (write a temporary file, Sync, Close,
  // Rename it onto the target). Paths are relative to the node directory.

  // The path where writing `name` really lands: the name as Open finds it,
  // with its symbolic links followed to the final target, also when that
  // target does not exist yet.
  virtual int Resolve(std::string_view name, std::string* path) = 0;
  // A new, empty file open for writing beside `path` (in the same directory,
  // so that renaming it onto `path` is atomic), under a unique, unpredictable
  // name that holds path's file name. It gets the mode of the file at `path`
  // (and its owner and group where it may), else 0666 less the umask. A file
  // at `path` that is read-only, or that the door may not write, is refused
  // with EACCES.
  virtual int CreateTemp(std::string_view path, std::string* temp_path,
                         int* handle) = 0;
  // Removes every temporary file CreateTemp made for `path` that is still
  // there, as a crashed run leaves them.
  virtual int RemoveTemps(std::string_view path) = 0;
  // Writes the open file's data through to the disk.
  virtual int Sync(int handle) = 0;
  // Puts `from` in the place of `to` in one step.
  virtual int Rename(std::string_view from, std::string_view to) = 0;
  // Writes the directory that holds `path` through to the disk, so that the
  // renames done in it last.
  virtual int SyncDirectory(std::string_view path) = 0;
  virtual int Remove(std::string_view path) = 0;
};

// Forwards every call to a target, so that a wrapper overrides only the calls
// it changes. The target must outlive the wrapper.
class FilesWrapper : public Files {
 public:
  explicit FilesWrapper(Files* target) : target_(target) {}

  Files* target() const { return target_; }

  int Open(std::string_view name, OpenMode mode, int* handle) override {
    return target_->Open(name, mode, handle);
  }
  int Read(int handle, char* buffer, size_t size, size_t* got) override {
    return target_->Read(handle, buffer, size, got);
  }
  int Write(int handle, std::string_view bytes) override { return target_->Write(handle, bytes); }
  int Size(int handle, int64_t* size) override { return target_->Size(handle, size); }
  int Seek(int handle, int64_t offset) override { return target_->Seek(handle, offset); }
  int Lock(int handle) override { return target_->Lock(handle); }
  int TryLock(int handle) override { return target_->TryLock(handle); }
  int SameFile(int handle, std::string_view name, bool* same) override {
    return target_->SameFile(handle, name, same);
  }
  int Close(int handle) override { return target_->Close(handle); }
  int Resolve(std::string_view name, std::string* path) override {
    return target_->Resolve(name, path);
  }
  int CreateTemp(std::string_view path, std::string* temp_path, int* handle) override {
    return target_->CreateTemp(path, temp_path, handle);
  }
  int RemoveTemps(std::string_view path) override { return target_->RemoveTemps(path); }
  int Sync(int handle) override { return target_->Sync(handle); }
  int Rename(std::string_view from, std::string_view to) override {
    return target_->Rename(from, to);
  }
  int SyncDirectory(std::string_view path) override { return target_->SyncDirectory(path); }
  int Remove(std::string_view path) override { return target_->Remove(path); }

 private:
  Files* target_;
};

}  // namespace zorpy

#endif  // ZORPY_HOST_FILES_H_
