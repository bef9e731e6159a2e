// The door's files on POSIX, in one node directory that is held open as a
// descriptor and reached through the *at calls, so that the door's own
// current directory never matters. A File and a Directory each own a
// descriptor; closing one lets it go also when close reports an error, as
// Linux releases it then.
#ifndef ZORPY_HOST_POSIX_FILES_H_
#define ZORPY_HOST_POSIX_FILES_H_

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/files.h"

namespace zorpy {

class PosixFiles : public Files {
 public:
  // When `root` cannot be opened every call returns that errno.
  explicit PosixFiles(const std::string& root = ".");
  ~PosixFiles() override;
  PosixFiles(const PosixFiles&) = delete;
  PosixFiles& operator=(const PosixFiles&) = delete;

  int Open(std::string_view name, OpenMode mode, std::unique_ptr<File>* file) override;
  int Resolve(std::string_view name, std::string* path) override;
  int OpenDirectory(std::string_view path, std::unique_ptr<Directory>* directory) override;

  // The way `name` leads, for a check of who controls each place on it:
  // the entry as Open finds it, then each link's target in turn, as
  // Resolve follows them. On failure *steps is left as it was.
  int Trace(std::string_view name, std::vector<PathStep>* steps);

 private:
  // Resolve, and Trace when `steps` is not null.
  int Follow(std::string_view name, std::string* path, std::vector<PathStep>* steps);

  // The entry that stands for `name`: a path as it is; a bare DOS name
  // matched exactly, else ignoring case, else in capitals.
  std::string Find(std::string_view name);

  int root_ = -1;
  int root_error_ = 0;
};

}  // namespace zorpy

#endif  // ZORPY_HOST_POSIX_FILES_H_
