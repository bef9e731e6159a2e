/*
 * Thin calls on the operating system for a launcher that looks at paths, reads a small file, and
 * then becomes another program. Failures come back as errno values rather than exceptions. For the
 * handover, HandleKind tells whether an inherited number is a socket, HandOverSocket puts it on
 * descriptors 0 and 1, and RunInstead then replaces the process, which keeps those descriptors.
 */
#include "host/launch_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "host/retry.h"

namespace zorpy {

// Every failure of stat counts as missing, so a link to nothing and a path behind a closed
// directory look the same.
PathKind KindOf(const std::string& path) {
  struct stat entry;
  if (stat(path.c_str(), &entry) != 0) return PathKind::kMissing;
  if (S_ISDIR(entry.st_mode)) return PathKind::kDirectory;
  return S_ISREG(entry.st_mode) ? PathKind::kRegular : PathKind::kOther;
}

int RealPath(const std::string& path, std::string* real) {
  char* resolved = realpath(path.c_str(), nullptr);
  if (!resolved) return errno;
  *real = resolved;
  std::free(resolved);
  return 0;
}

int EnterDirectory(const std::string& path) { return chdir(path.c_str()) == 0 ? 0 : errno; }

// A return of 0 is not yet success: a file that is too large or not regular is told by `trouble`.
// That field is set here but never cleared, so pass a fresh SmallFile.
int ReadSmallFile(const std::string& path, size_t most, SmallFile* file) {
  int fd = Retry([&] { return open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC); });
  if (fd < 0) return errno;
  int error = 0;
  struct stat entry;
  if (fstat(fd, &entry) != 0) {
    error = errno;
  } else if (!S_ISREG(entry.st_mode)) {
    file->trouble = SmallFile::Trouble::kNotRegular;
  } else if (static_cast<unsigned long long>(entry.st_size) > most) {
    file->trouble = SmallFile::Trouble::kTooLarge;
    file->size = static_cast<long long>(entry.st_size);
  } else {
    // One byte more than allowed tells a file that grew meanwhile.
    file->bytes.resize(most + 1);
    size_t got = 0;
    while (got < file->bytes.size()) {
      ssize_t n = read(fd, file->bytes.data() + got, file->bytes.size() - got);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        error = errno;
        break;
      }
      if (n == 0) break;
      got += static_cast<size_t>(n);
    }
    file->bytes.resize(got);
    // With `most` 100 the buffer holds 101 bytes; filling it proves the file too large, and `size`
    // is then the 101 read, not the file's full length.
    if (error == 0 && got > most) {
      file->trouble = SmallFile::Trouble::kTooLarge;
      file->size = static_cast<long long>(got);
    }
  }
  close(fd);
  return error;
}

int ListDirectory(const std::string& path, std::vector<NamedEntry>* entries) {
  DIR* directory = opendir(path.c_str());
  if (!directory) return errno;
  int error = 0;
  int fd = dirfd(directory);
  for (;;) {
    // readdir returns null both at the end and on failure; only errno, cleared first, tells them
    // apart. Names added before a failure stay in *entries.
    errno = 0;
    struct dirent* entry = readdir(directory);
    if (!entry) {
      error = errno;
      break;
    }
    std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    struct stat target;
    entries->push_back({name, fstatat(fd, name.c_str(), &target, 0) == 0});
  }
  closedir(directory);
  return error;
}

int OwnDirectory(std::string* directory) {
  std::string self;
  if (int error = RealPath("/proc/self/exe", &self)) return error;
  // "/opt/door/node" gives "/opt/door", while "/node" has its slash at 0 and needs "/" rather than
  // an empty string.
  size_t slash = self.rfind('/');
  *directory = slash == 0 ? "/" : self.substr(0, slash);
  return 0;
}

bool IsExecutableFile(const std::string& path) {
  return KindOf(path) == PathKind::kRegular && access(path.c_str(), X_OK) == 0;
}

Handle HandleKind(long handle) {
  struct stat entry;
  // The range is checked before the cast, which could otherwise turn a large number into another,
  // open descriptor: 4294967296 would become 0.
  if (handle < 0 || handle > INT_MAX || fstat(static_cast<int>(handle), &entry) != 0)
    return Handle::kNotOpen;
  return S_ISSOCK(entry.st_mode) ? Handle::kSocket : Handle::kNotSocket;
}

namespace {

// Closes the descriptors from `first` to `last`, both included.
void CloseRange(unsigned first, unsigned last) {
  if (first > last) return;
  if (syscall(SYS_close_range, first, last, 0) == 0) return;
  // Kernels before 5.9: each open one by name.
  if (DIR* open = opendir("/proc/self/fd")) {
    int own = dirfd(open);
    // The numbers are gathered first and closed afterwards, so that the directory does not change
    // while it is read. `own` is left out because closedir closes it.
    std::vector<int> found;
    while (struct dirent* entry = readdir(open)) {
      char* end;
      long fd = std::strtol(entry->d_name, &end, 10);
      if (*end == '\0' && fd != own && fd >= long(first) && fd <= long(last))
        found.push_back(static_cast<int>(fd));
    }
    closedir(open);
    for (int fd : found) close(fd);
  }
}

}  // namespace

// A number already in place is not copied. The original, when above 2 and not `keep`, is closed
// with the rest, since the copies hold the socket open. With `keep` 5 the ranges are 3 to 4 and 6
// upwards; with 3 the first is empty. A failed dup2 returns before anything in those ranges is
// closed.
int HandOverSocket(int handle, int keep) {
  if ((handle != 0 && dup2(handle, 0) < 0) || (handle != 1 && dup2(handle, 1) < 0)) return errno;
  CloseRange(3, static_cast<unsigned>(keep) - 1);
  CloseRange(static_cast<unsigned>(keep) + 1, ~0U);
  return 0;
}

int RunInstead(const std::string& path) {
  char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
  execv(path.c_str(), argv);
  return errno;
}

std::string ErrorText(int error) { return std::strerror(error); }

}  // namespace zorpy
