#include "host/posix_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <vector>

namespace zorpy {

namespace {

constexpr int kMaxLinks = 40;  // as the kernel allows, then ELOOP

char Upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (Upper(a[i]) != Upper(b[i])) return false;
  }
  return true;
}

// The directory part of a path, with its "/"; empty for a bare name.
std::string DirectoryOf(std::string_view path) {
  size_t slash = path.rfind('/');
  return slash == std::string_view::npos
             ? ""
             : std::string(path.substr(0, slash + 1));
}

template <typename Call>
auto Retry(Call call) {
  for (;;) {
    auto result = call();
    if (result >= 0 || errno != EINTR) return result;
  }
}

}  // namespace

PosixFiles::PosixFiles(const std::string& root) {
  root_ = Retry(
      [&] { return open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
  if (root_ < 0) root_error_ = errno;
}

PosixFiles::~PosixFiles() {
  if (root_ >= 0) close(root_);
}

std::string PosixFiles::Find(std::string_view name) {
  std::string exact(name);
  if (exact.find('/') != std::string::npos) return exact;
  struct stat st;
  if (fstatat(root_, exact.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
    return exact;

  // Of several names that match ignoring case, the first in byte order, so
  // that the choice does not depend on the directory's order.
  std::string found;
  int fd = openat(root_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    if (DIR* dir = fdopendir(fd)) {
      while (const dirent* entry = readdir(dir)) {
        std::string_view entry_name = entry->d_name;
        if (SameIgnoringCase(entry_name, exact) &&
            (found.empty() || entry_name < found)) {
          found = entry_name;
        }
      }
      closedir(dir);
    } else {
      close(fd);
    }
  }
  if (!found.empty()) return found;
  for (char& c : exact) c = Upper(c);
  return exact;
}

int PosixFiles::Open(std::string_view name, OpenMode mode, int* handle) {
  if (root_ < 0) return root_error_;
  int flags = O_CLOEXEC | O_NOCTTY;
  switch (mode) {
    case OpenMode::kRead:
      flags |= O_RDONLY;
      break;
    case OpenMode::kAppend:
      flags |= O_WRONLY | O_APPEND;
      break;
    case OpenMode::kCreateAppend:
      flags |= O_WRONLY | O_APPEND | O_CREAT;
      break;
    case OpenMode::kCreate:
      flags |= O_WRONLY | O_CREAT | O_TRUNC;
      break;
  }
  // Without waiting: a FIFO or a device could hold the open (or a read)
  // forever.
  std::string path = Find(name);
  int fd = Retry([&] { return openat(root_, path.c_str(), flags | O_NONBLOCK, 0666); });
  if (fd < 0) return errno;
  if (mode == OpenMode::kRead) {
    // Only a regular file is read: a directory is none, and a FIFO, a device
    // or a socket counts as no file at all.
    struct stat st;
    int error = fstat(fd, &st) != 0 ? errno
                : S_ISDIR(st.st_mode) ? EISDIR
                : !S_ISREG(st.st_mode) ? ENOENT
                                       : 0;
    if (error != 0) {
      close(fd);
      return error;
    }
  } else {
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);  // writes may wait
  }
  *handle = fd;
  return 0;
}

int PosixFiles::Read(int handle, char* buffer, size_t size, size_t* got) {
  ssize_t n = Retry([&] { return read(handle, buffer, size); });
  if (n < 0) return errno;
  *got = static_cast<size_t>(n);
  return 0;
}

int PosixFiles::Write(int handle, std::string_view bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = Retry([&] {
      return write(handle, bytes.data() + done, bytes.size() - done);
    });
    if (n > 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    int error = n < 0 ? errno : ENOSPC;  // no progress: the disk is full
    // Takes back the part written, when the file still ends with it, so that
    // a line is in the file whole or not at all.
    off_t end = lseek(handle, 0, SEEK_CUR);
    struct stat st;
    off_t start = end - static_cast<off_t>(done);
    if (done > 0 && start >= 0 && fstat(handle, &st) == 0 &&
        S_ISREG(st.st_mode) && st.st_size == end &&
        Retry([&] { return ftruncate(handle, start); }) == 0) {
      lseek(handle, start, SEEK_SET);
    }
    return error;
  }
  return 0;
}

int PosixFiles::Size(int handle, int64_t* size) {
  struct stat st;
  if (fstat(handle, &st) != 0) return errno;
  *size = st.st_size;
  return 0;
}

int PosixFiles::Seek(int handle, int64_t offset) {
  return lseek(handle, static_cast<off_t>(offset), SEEK_SET) < 0 ? errno : 0;
}

int PosixFiles::Lock(int handle) {
  return Retry([&] { return flock(handle, LOCK_EX); }) == 0 ? 0 : errno;
}

int PosixFiles::TryLock(int handle) {
  return Retry([&] { return flock(handle, LOCK_EX | LOCK_NB); }) == 0 ? 0 : errno;
}

int PosixFiles::SameFile(int handle, std::string_view name, bool* same) {
  if (root_ < 0) return root_error_;
  struct stat open_st, named_st;
  if (fstat(handle, &open_st) != 0) return errno;
  std::string path = Find(name);
  if (fstatat(root_, path.c_str(), &named_st, 0) != 0) {
    if (errno != ENOENT) return errno;
    *same = false;
    return 0;
  }
  *same = open_st.st_dev == named_st.st_dev && open_st.st_ino == named_st.st_ino;
  return 0;
}

int PosixFiles::Close(int handle) {
  // On Linux the descriptor is gone even when close is interrupted.
  if (close(handle) != 0 && errno != EINTR) return errno;
  return 0;
}

int PosixFiles::Resolve(std::string_view name, std::string* path) {
  if (root_ < 0) return root_error_;
  std::string at = Find(name);
  std::vector<char> target(PATH_MAX + 1);
  for (int links = 0; links <= kMaxLinks; ++links) {
    ssize_t n = readlinkat(root_, at.c_str(), target.data(), target.size());
    if (n < 0) {
      // Not a link, or not there yet: this is where writing lands.
      if (errno != EINVAL && errno != ENOENT) return errno;
      *path = at;
      return 0;
    }
    if (static_cast<size_t>(n) == target.size()) return ENAMETOOLONG;
    std::string_view link(target.data(), static_cast<size_t>(n));
    // A relative target is relative to the link's own directory.
    at = link.front() == '/' ? std::string(link)
                             : DirectoryOf(at) + std::string(link);
  }
  return ELOOP;
}

namespace {

// ".NAME." random ".tmp": hidden, and never the same twice, also where every
// run of the door gets the same process id.
std::string TempPrefix(std::string_view base) { return "." + std::string(base) + "."; }
constexpr std::string_view kTempSuffix = ".tmp";

std::string RandomHex() {
  unsigned char bytes[8] = {};
  if (getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
    struct timespec now = {};
    clock_gettime(CLOCK_REALTIME, &now);
    uint64_t mixed = static_cast<uint64_t>(now.tv_nsec) * 0x9e3779b97f4a7c15u ^
                     static_cast<uint64_t>(getpid());
    for (unsigned char& b : bytes) b = static_cast<unsigned char>(mixed >>= 8);
  }
  static const char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (unsigned char b : bytes) (hex += kDigits[b >> 4]) += kDigits[b & 15];
  return hex;
}

}  // namespace

int PosixFiles::CreateTemp(std::string_view path, std::string* temp_path,
                           int* handle) {
  if (root_ < 0) return root_error_;
  std::string directory = DirectoryOf(path);
  std::string base(path.substr(directory.size()));
  // The file being replaced keeps its mode and, where the door may set
  // them, its owner and group; a read-only one is the sysop's to keep.
  std::string target(path);
  struct stat st;
  bool replacing = fstatat(root_, target.c_str(), &st, 0) == 0;
  if (replacing && ((st.st_mode & 0222) == 0 ||
                    faccessat(root_, target.c_str(), W_OK, AT_EACCESS) != 0))
    return EACCES;
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name =
        directory + TempPrefix(base) + RandomHex() + std::string(kTempSuffix);
    int fd = Retry([&] {
      return openat(root_, name.c_str(),
                    O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    });
    if (fd >= 0) {
      if (replacing) {
        if (fchown(fd, st.st_uid, st.st_gid) != 0) (void)!fchown(fd, -1, st.st_gid);
        fchmod(fd, st.st_mode & 07777);
      }
      *temp_path = name;
      *handle = fd;
      return 0;
    }
    if (errno != EEXIST) return errno;
  }
  return EEXIST;
}

int PosixFiles::RemoveTemps(std::string_view path) {
  if (root_ < 0) return root_error_;
  std::string directory = DirectoryOf(path);
  std::string prefix = TempPrefix(path.substr(directory.size()));
  int fd = openat(root_, directory.empty() ? "." : directory.c_str(),
                  O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  DIR* dir = fdopendir(fd);
  if (!dir) {
    int error = errno;
    close(fd);
    return error;
  }
  std::vector<std::string> stale;
  while (const dirent* entry = readdir(dir)) {
    std::string_view name = entry->d_name;
    if (name.size() > prefix.size() + kTempSuffix.size() && name.starts_with(prefix) &&
        name.ends_with(kTempSuffix))
      stale.emplace_back(name);
  }
  closedir(dir);
  int result = 0;
  for (const std::string& name : stale) {
    if (unlinkat(root_, (directory + name).c_str(), 0) != 0 && errno != ENOENT)
      result = errno;
  }
  return result;
}

int PosixFiles::SyncDirectory(std::string_view path) {
  if (root_ < 0) return root_error_;
  std::string directory = DirectoryOf(path);
  int fd = Retry([&] {
    return openat(root_, directory.empty() ? "." : directory.c_str(),
                  O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  });
  if (fd < 0) return errno;
  int result = Retry([&] { return fsync(fd); }) == 0 ? 0 : errno;
  close(fd);
  return result;
}

int PosixFiles::Sync(int handle) {
  return Retry([&] { return fsync(handle); }) == 0 ? 0 : errno;
}

int PosixFiles::Rename(std::string_view from, std::string_view to) {
  if (root_ < 0) return root_error_;
  std::string a(from), b(to);
  return renameat(root_, a.c_str(), root_, b.c_str()) == 0 ? 0 : errno;
}

int PosixFiles::Remove(std::string_view path) {
  if (root_ < 0) return root_error_;
  std::string p(path);
  return unlinkat(root_, p.c_str(), 0) == 0 ? 0 : errno;
}

}  // namespace zorpy
