#include "host/node_directory.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "host/retry.h"

namespace zorpy {

NodeDirectory::~NodeDirectory() {
  if (fd_ >= 0) close(fd_);
}

int NodeDirectory::Open(const std::string& path) {
  // Not closed on exec: the door inherits it, and the lock with it.
  fd_ = Retry([&] { return open(path.c_str(), O_RDONLY | O_DIRECTORY); });
  if (fd_ < 0) return errno;
  // Above standard error, even where the board left one of those closed,
  // so that handing the caller's socket over never replaces it.
  if (fd_ <= 2) {
    int moved = fcntl(fd_, F_DUPFD, 3);
    int error = errno;
    close(fd_);
    fd_ = moved;
    if (fd_ < 0) return error;
  }
  return 0;
}

int NodeDirectory::Lock() {
  return Retry([&] { return flock(fd_, LOCK_EX | LOCK_NB); }) == 0 ? 0 : errno;
}

bool NodeDirectory::OwnEntry(const std::string& name) const {
  struct stat entry;
  return fstatat(fd_, name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISLNK(entry.st_mode);
}

std::string NodeDirectory::Temporary(const std::string& name, std::string_view suffix) {
  return "." + name + "." + std::to_string(getpid()) + "." + std::string(suffix);
}

int NodeDirectory::MakeLink(const std::string& name, const std::string& target) {
  std::string temporary = Temporary(name, "link");
  unlinkat(fd_, temporary.c_str(), 0);  // left by an earlier launcher of this pid
  if (symlinkat(target.c_str(), fd_, temporary.c_str()) != 0) return errno;
  // rename replaces a link itself, never what it points to, a directory too.
  if (renameat(fd_, temporary.c_str(), fd_, name.c_str()) != 0) {
    int error = errno;
    unlinkat(fd_, temporary.c_str(), 0);
    return error;
  }
  return 0;
}

int NodeDirectory::WriteFile(const std::string& name, std::string_view bytes, mode_t mode) {
  std::string temporary = Temporary(name, "tmp");
  unlinkat(fd_, temporary.c_str(), 0);
  int file = Retry([&] {
    return openat(fd_, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                  mode);
  });
  if (file < 0) return errno;
  int error = 0;
  for (size_t written = 0; written < bytes.size() && error == 0;) {
    ssize_t n = Retry([&] {
      return write(file, bytes.data() + written, bytes.size() - written);
    });
    if (n < 0) {
      error = errno;
    } else {
      written += static_cast<size_t>(n);
    }
  }
  if (close(file) != 0 && error == 0) error = errno;
  if (error == 0 && renameat(fd_, temporary.c_str(), fd_, name.c_str()) != 0) error = errno;
  if (error != 0) unlinkat(fd_, temporary.c_str(), 0);
  return error;
}

}  // namespace zorpy
