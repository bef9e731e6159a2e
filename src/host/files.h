// DOS files in the node directory. Names are DOS names; a file opened for
// reading or appending is found ignoring case, new files are made in capitals,
// and symbolic links are followed. A name holding a "/" is a path relative to
// the node directory, used as it is. Every call returns 0 or the errno of the
// failure. PosixFiles is the real one; FilesWrapper forwards every call to
// another Files, for doubles that change only the calls they intercept.
//
// An open file is a File: it belongs to one owner, moves but never copies,
// and closes itself when it goes. Code above host/ uses Files and File; the
// calls on a bare handle below are what a Files implementation provides for
// File, and nothing else calls them.
#ifndef ZORPY_HOST_FILES_H_
#define ZORPY_HOST_FILES_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zorpy {

class Files;

enum class OpenMode {
  kRead,          // an existing file, for reading
  kAppend,        // an existing file; every write goes to its end
  kCreateAppend,  // as kAppend, created empty when missing
  kCreate,        // created, or truncated when it exists, for writing
};

// One open file of a Files, which must outlive it. Each call is the Files
// call of the same name on this file (see there for what it returns, leaves
// and waits for); on a File that is not open every call but Close returns
// EBADF. The destructor, and assigning another File over it, close it as
// Close does, with the error unseen: where a failed close matters (a file
// written to be kept), call Close and look at what it returns.
class File {
 public:
  File() = default;
  // Takes over `handle`, open in `files`: for Files' own Open and CreateTemp.
  File(Files* files, int handle) : files_(files), handle_(handle) {}
  ~File() { Close(); }
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  bool is_open() const { return handle_ >= 0; }

  int Read(char* buffer, size_t size, size_t* got);
  int Write(std::string_view bytes);
  int Size(int64_t* size);
  int Seek(int64_t offset);
  int Lock();
  int TryLock();
  int SameFile(std::string_view name, bool* same);
  int Sync();
  // Closes the file; it is closed afterwards, its lock let go, whatever
  // this returns. Returns 0 on a File that is not open, so a second Close
  // does nothing.
  int Close();

 private:
  Files* files_ = nullptr;
  int handle_ = -1;
};

class Files {
 public:
  virtual ~Files() = default;

  // Opens `name` as `mode` says. On success *file holds it (a file *file
  // held before is closed); on failure *file is left as it was and no file
  // is made. Never waits for a FIFO or a device: for reading only a regular
  // file opens (a directory is EISDIR, anything else ENOENT, as if missing).
  int Open(std::string_view name, OpenMode mode, File* file);

  // For replacing a file in one step (write a temporary file, Sync, Close,
  // Rename it onto the target). Paths are relative to the node directory.

  // The path where writing `name` really lands: the name as Open finds it,
  // with its symbolic links followed to the final target, also when that
  // target does not exist yet. On failure *path is left as it was. Changes
  // nothing on the disk.
  virtual int Resolve(std::string_view name, std::string* path) = 0;
  // Stores in *file a new, empty file open for writing beside `path` (in the
  // same directory, so that renaming it onto `path` is atomic), under a
  // unique, unpredictable name that holds path's file name, and that name in
  // *temp_path. It gets the mode of the file at `path` (and its owner and
  // group where it may), else 0666 less the umask. A file at `path` that is
  // read-only, or that the door may not write, is refused with EACCES. On
  // failure neither is changed and no file is left behind.
  int CreateTemp(std::string_view path, std::string* temp_path, File* file);
  // Removes every temporary file CreateTemp made for `path` that is still
  // there, as a crashed run leaves them. On failure some may stay.
  virtual int RemoveTemps(std::string_view path) = 0;
  // Puts `from` in the place of `to` in one step: a reader of `to` sees the
  // old file or the new, never neither. On failure both are as they were.
  virtual int Rename(std::string_view from, std::string_view to) = 0;
  // Writes the directory that holds `path` through to the disk, waiting
  // until it is there, so that the renames done in it last.
  virtual int SyncDirectory(std::string_view path) = 0;
  // Removes the file at `path`; on failure it stays.
  virtual int Remove(std::string_view path) = 0;

  // The calls on a handle, for File. A handle is what OpenHandle or
  // CreateTempHandle stored, until Close.

  // As Open, the handle stored in *handle.
  virtual int OpenHandle(std::string_view name, OpenMode mode, int* handle) = 0;
  // As CreateTemp, the handle stored in *handle.
  virtual int CreateTempHandle(std::string_view path, std::string* temp_path,
                               int* handle) = 0;
  // Reads up to `size` bytes from where the last Read or Seek left off;
  // `*got` 0 means the end of the file. On failure *got is left as it was.
  // Waits only as the disk does.
  virtual int Read(int handle, char* buffer, size_t size, size_t* got) = 0;
  // Writes all of `bytes` (at the end of the file in an append mode) with
  // one write call where it can, so that lines written whole by several
  // nodes never mix. A write that fails part way leaves none of `bytes` in
  // the file when it can undo it. Waits only as the disk does.
  virtual int Write(int handle, std::string_view bytes) = 0;
  // The size of the open file now (not of whatever its name holds since).
  // On failure *size is left as it was.
  virtual int Size(int handle, int64_t* size) = 0;
  // Moves where the next Read starts, counted from the start of the file.
  // On failure the place stays.
  virtual int Seek(int handle, int64_t offset) = 0;
  // Waits, for as long as it takes, for an exclusive advisory lock on the
  // open file, held until the file is closed.
  virtual int Lock(int handle) = 0;
  // As Lock without waiting: EWOULDBLOCK while another holds the lock, and
  // then nothing is held.
  virtual int TryLock(int handle) = 0;
  // Whether `name` (as Open finds it) still names the open file: the same
  // device and inode. A name that is gone is not the file. On failure *same
  // is left as it was.
  virtual int SameFile(int handle, std::string_view name, bool* same) = 0;
  // Writes the open file's data through to the disk, waiting until it is
  // there. A failure means what was written may not last.
  virtual int Sync(int handle) = 0;
  // Closes the handle. It is released, and its lock let go, also when this
  // reports an error (a write the disk refused late, say): the handle is
  // never to be closed again.
  virtual int Close(int handle) = 0;
};

// Forwards every call to a target, so that a wrapper overrides only the calls
// it changes. The target must outlive the wrapper.
class FilesWrapper : public Files {
 public:
  explicit FilesWrapper(Files* target) : target_(target) {}

  Files* target() const { return target_; }

  int OpenHandle(std::string_view name, OpenMode mode, int* handle) override {
    return target_->OpenHandle(name, mode, handle);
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
  int CreateTempHandle(std::string_view path, std::string* temp_path, int* handle) override {
    return target_->CreateTempHandle(path, temp_path, handle);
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
