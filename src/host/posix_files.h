// The door's files on POSIX, in one node directory that is held open as a
// descriptor and reached through the *at calls, so that the door's own
// current directory never matters. Handles are file descriptors.
#ifndef ZORPY_HOST_POSIX_FILES_H_
#define ZORPY_HOST_POSIX_FILES_H_

#include <string>
#include <string_view>

#include "host/files.h"

namespace zorpy {

class PosixFiles : public Files {
 public:
  // When `root` cannot be opened every call returns that errno.
  explicit PosixFiles(const std::string& root = ".");
  ~PosixFiles() override;
  PosixFiles(const PosixFiles&) = delete;
  PosixFiles& operator=(const PosixFiles&) = delete;

  int Open(std::string_view name, OpenMode mode, int* handle) override;
  int Read(int handle, char* buffer, size_t size, size_t* got) override;
  int Write(int handle, std::string_view bytes) override;
  int Size(int handle, int64_t* size) override;
  int Seek(int handle, int64_t offset) override;
  int Lock(int handle) override;
  int TryLock(int handle) override;
  int SameFile(int handle, std::string_view name, bool* same) override;
  int Close(int handle) override;
  int Resolve(std::string_view name, std::string* path) override;
  int CreateTemp(std::string_view path, std::string* temp_path,
                 int* handle) override;
  int RemoveTemps(std::string_view path) override;
  int Sync(int handle) override;
  int Rename(std::string_view from, std::string_view to) override;
  int SyncDirectory(std::string_view path) override;
  int Remove(std::string_view path) override;

 private:
  // The entry that stands for `name`: a path as it is; a bare DOS name
  // matched exactly, else ignoring case, else in capitals.
  std::string Find(std::string_view name);

  int root_ = -1;
  int root_error_ = 0;
};

}  // namespace zorpy

#endif  // ZORPY_HOST_POSIX_FILES_H_
