#include "host/posix_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <vector>

#include "host/retry.h"

namespace zorpy {

namespace {

// A blocking flock bounded by a timer: SIGALRM, caught only for the wait and
// without SA_RESTART, ends the wait with EINTR once the time is up. The
// timer fires again every little while, so that one that fired just before
// flock was entered still ends it. Other signals end it too (a hang-up's
// handler does not restart calls), which the caller answers at once.
volatile sig_atomic_t lock_time_up = 0;

void OnLockTimer(int) { lock_time_up = 1; }

int LockBlocked(int fd, int timeout_ms) {
  constexpr int kRefireMs = 20;
  struct sigaction timer = {}, kept = {};
  timer.sa_handler = OnLockTimer;
  sigemptyset(&timer.sa_mask);
  if (sigaction(SIGALRM, &timer, &kept) != 0) return errno;
  lock_time_up = 0;
  struct itimerval wait = {};
  wait.it_value.tv_sec = timeout_ms / 1000;
  wait.it_value.tv_usec = (timeout_ms % 1000) * 1000;
  wait.it_interval.tv_usec = kRefireMs * 1000;
  int result = setitimer(ITIMER_REAL, &wait, nullptr) == 0 ? 0 : errno;
  if (result == 0) result = flock(fd, LOCK_EX) == 0 ? 0 : errno;
  struct itimerval off = {};
  setitimer(ITIMER_REAL, &off, nullptr);
  sigaction(SIGALRM, &kept, nullptr);
  if (result == EINTR && lock_time_up) result = EWOULDBLOCK;
  return result;
}

constexpr int kMaxLinks = 40;  // as the kernel allows, then ELOOP

char Upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
}


int OpenFlags(OpenMode mode) {
  int flags = O_CLOEXEC | O_NOCTTY;
  switch (mode) {
    case OpenMode::kRead:
      return flags | O_RDONLY;
    case OpenMode::kAppend:
      return flags | O_WRONLY | O_APPEND;
    case OpenMode::kCreateAppend:
      return flags | O_WRONLY | O_APPEND | O_CREAT;
    case OpenMode::kCreate:
      return flags | O_WRONLY | O_CREAT | O_TRUNC;
  }
  return flags | O_RDONLY;
}

FileInfo InfoOf(const struct stat& st) {
  FileInfo info;
  info.kind = S_ISREG(st.st_mode)   ? FileInfo::Kind::kRegular
              : S_ISDIR(st.st_mode) ? FileInfo::Kind::kDirectory
              : S_ISLNK(st.st_mode) ? FileInfo::Kind::kLink
                                    : FileInfo::Kind::kOther;
  info.device = st.st_dev;
  info.inode = st.st_ino;
  info.size = st.st_size;
  info.modified_ns = int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec;
  info.owner = st.st_uid;
  info.group = st.st_gid;
  info.mode = st.st_mode & 07777;
  info.links = static_cast<uint32_t>(st.st_nlink);
  return info;
}

class PosixFile : public File {
 public:
  explicit PosixFile(int fd) : fd_(fd) {}
  ~PosixFile() override { Close(); }
  PosixFile(const PosixFile&) = delete;
  PosixFile& operator=(const PosixFile&) = delete;

  int Read(char* buffer, size_t size, size_t* got) override {
    if (fd_ < 0) return EBADF;
    ssize_t n = Retry([&] { return read(fd_, buffer, size); });
    if (n < 0) return errno;
    *got = static_cast<size_t>(n);
    return 0;
  }

  int Write(std::string_view bytes) override {
    if (fd_ < 0) return EBADF;
    size_t done = 0;
    while (done < bytes.size()) {
      ssize_t n = Retry([&] { return write(fd_, bytes.data() + done, bytes.size() - done); });
      if (n > 0) {
        done += static_cast<size_t>(n);
        continue;
      }
      int error = n < 0 ? errno : ENOSPC;  // no progress: the disk is full
      // Takes back the part written, when the file still ends with it, so
      // that a line is in the file whole or not at all.
      off_t end = lseek(fd_, 0, SEEK_CUR);
      struct stat st;
      off_t start = end - static_cast<off_t>(done);
      if (done > 0 && start >= 0 && fstat(fd_, &st) == 0 && S_ISREG(st.st_mode) &&
          st.st_size == end && Retry([&] { return ftruncate(fd_, start); }) == 0) {
        lseek(fd_, start, SEEK_SET);
      }
      return error;
    }
    return 0;
  }

  int Size(int64_t* size) override {
    struct stat st;
    if (fd_ < 0) return EBADF;
    if (fstat(fd_, &st) != 0) return errno;
    *size = st.st_size;
    return 0;
  }

  int Seek(int64_t offset) override {
    if (fd_ < 0) return EBADF;
    return lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0 ? errno : 0;
  }

  int Lock() override {
    if (fd_ < 0) return EBADF;
    return Retry([&] { return flock(fd_, LOCK_EX); }) == 0 ? 0 : errno;
  }

  int TryLock() override {
    if (fd_ < 0) return EBADF;
    return Retry([&] { return flock(fd_, LOCK_EX | LOCK_NB); }) == 0 ? 0 : errno;
  }

  int LockWithin(int timeout_ms) override {
    if (fd_ < 0) return EBADF;
    if (flock(fd_, LOCK_EX | LOCK_NB) == 0) return 0;
    if (errno != EWOULDBLOCK && errno != EINTR) return errno;
    if (timeout_ms <= 0) return EWOULDBLOCK;
    return LockBlocked(fd_, timeout_ms);
  }

  int Info(FileInfo* info) override {
    struct stat st;
    if (fd_ < 0) return EBADF;
    if (fstat(fd_, &st) != 0) return errno;
    *info = InfoOf(st);
    return 0;
  }

  int Sync() override {
    if (fd_ < 0) return EBADF;
    return Retry([&] { return fsync(fd_); }) == 0 ? 0 : errno;
  }

  int Close() override {
    if (fd_ < 0) return 0;
    // Forgotten first: on Linux the descriptor is gone whatever close
    // reports, even when it is interrupted.
    int fd = fd_;
    fd_ = -1;
    if (close(fd) != 0 && errno != EINTR) return errno;
    return 0;
  }

 private:
  int fd_;
};

// Opens `path` at `at` without waiting: a FIFO or a device could hold the
// open (or a read) forever. For reading only a regular file is taken: a
// directory is none, and a FIFO, a device or a socket counts as no file at
// all. With `regular_only` a file to be written must be regular too.
int OpenAt(int at, const char* path, int flags, bool regular_only, std::unique_ptr<File>* file) {
  int fd = Retry([&] { return openat(at, path, flags | O_NONBLOCK, 0666); });
  if (fd < 0) return errno;
  bool reading = (flags & O_ACCMODE) == O_RDONLY;
  if (reading || regular_only) {
    struct stat st;
    int error = fstat(fd, &st) != 0 ? errno
                : S_ISDIR(st.st_mode) ? EISDIR
                : !S_ISREG(st.st_mode) ? (reading ? ENOENT : EINVAL)
                                       : 0;
    if (error != 0) {
      close(fd);
      return error;
    }
  }
  if (!reading) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);  // writes may wait
  *file = std::make_unique<PosixFile>(fd);
  return 0;
}

// "." NAME "." random ".tmp" (IsTempName): hidden, and never the same
// twice, also where every run of the door gets the same process id.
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

// One entry of a directory: neither a path nor the directory or its parent.
bool IsEntryName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find('/') == std::string_view::npos &&
         name.find('\0') == std::string_view::npos;
}

class PosixDirectory : public Directory {
 public:
  explicit PosixDirectory(int fd) : fd_(fd) {}
  ~PosixDirectory() override { close(fd_); }
  PosixDirectory(const PosixDirectory&) = delete;
  PosixDirectory& operator=(const PosixDirectory&) = delete;

  int Open(std::string_view name, OpenMode mode, std::unique_ptr<File>* file) override {
    if (!IsEntryName(name)) return EINVAL;
    std::string entry(name);
    return OpenAt(fd_, entry.c_str(), OpenFlags(mode) | O_NOFOLLOW, true, file);
  }

  int Info(std::string_view name, FileInfo* info) override {
    if (name != "." && !IsEntryName(name)) return EINVAL;
    std::string entry(name);
    struct stat st;
    if (fstatat(fd_, entry.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno != ENOENT) return errno;
      *info = FileInfo{};
      return 0;
    }
    *info = InfoOf(st);
    return 0;
  }

  int CreateTemp(std::string_view name, std::string* temp_name,
                 std::unique_ptr<File>* file) override {
    if (!IsEntryName(name)) return EINVAL;
    std::string target(name);
    // The file being replaced keeps its mode and, where this process may
    // set them, its owner and group; a read-only one is the sysop's to keep.
    struct stat st;
    bool replacing = fstatat(fd_, target.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    if (replacing &&
        (S_ISLNK(st.st_mode) || (st.st_mode & 0222) == 0 ||
         faccessat(fd_, target.c_str(), W_OK, AT_EACCESS | AT_SYMLINK_NOFOLLOW) != 0))
      return EACCES;
    for (int attempt = 0; attempt < 100; ++attempt) {
      std::string temp = "." + target + "." + RandomHex() + ".tmp";
      int fd = Retry([&] {
        return openat(fd_, temp.c_str(),
                      O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW, 0666);
      });
      if (fd >= 0) {
        if (replacing) {
          if (fchown(fd, st.st_uid, st.st_gid) != 0) (void)!fchown(fd, -1, st.st_gid);
          fchmod(fd, st.st_mode & 07777);
        }
        *temp_name = temp;
        *file = std::make_unique<PosixFile>(fd);
        return 0;
      }
      if (errno != EEXIST) return errno;
    }
    return EEXIST;
  }

  int RemoveTemps(std::string_view name) override {
    if (!IsEntryName(name)) return EINVAL;
    int fd = Retry([&] { return openat(fd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
    if (fd < 0) return errno;
    DIR* dir = fdopendir(fd);
    if (!dir) {
      int error = errno;
      close(fd);
      return error;
    }
    std::vector<std::string> stale;
    while (const dirent* entry = readdir(dir)) {
      if (IsTempName(entry->d_name, name)) stale.emplace_back(entry->d_name);
    }
    closedir(dir);
    int result = 0;
    for (const std::string& temp : stale) {
      if (unlinkat(fd_, temp.c_str(), 0) != 0 && errno != ENOENT) result = errno;
    }
    return result;
  }

  int Rename(std::string_view from, std::string_view to) override {
    if (!IsEntryName(from) || !IsEntryName(to)) return EINVAL;
    std::string a(from), b(to);
    return renameat(fd_, a.c_str(), fd_, b.c_str()) == 0 ? 0 : errno;
  }

  int Remove(std::string_view name) override {
    if (!IsEntryName(name)) return EINVAL;
    std::string entry(name);
    return unlinkat(fd_, entry.c_str(), 0) == 0 ? 0 : errno;
  }

  int Sync() override { return Retry([&] { return fsync(fd_); }) == 0 ? 0 : errno; }

 private:
  int fd_;
};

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
        if (SameNameIgnoringCase(entry_name, exact) &&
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

int PosixFiles::Open(std::string_view name, OpenMode mode, std::unique_ptr<File>* file) {
  if (root_ < 0) return root_error_;
  std::string path = Find(name);
  return OpenAt(root_, path.c_str(), OpenFlags(mode), false, file);
}

int PosixFiles::Resolve(std::string_view name, std::string* path) {
  return Follow(name, path, nullptr);
}

int PosixFiles::Trace(std::string_view name, std::vector<PathStep>* steps) {
  std::string path;
  std::vector<PathStep> found;
  if (int error = Follow(name, &path, &found)) return error;
  *steps = std::move(found);
  return 0;
}

int PosixFiles::Follow(std::string_view name, std::string* path, std::vector<PathStep>* steps) {
  if (root_ < 0) return root_error_;
  std::string at = Find(name);
  std::vector<char> target(PATH_MAX + 1);
  for (int links = 0; links <= kMaxLinks; ++links) {
    if (steps) {
      PathStep& step = steps->emplace_back();
      step.path = at;
      struct stat st;
      if (fstatat(root_, at.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        step.info = InfoOf(st);
      } else if (errno != ENOENT) {
        return errno;
      }
      std::string holder(DirectoryPart(at));
      if (fstatat(root_, holder.empty() ? "." : holder.c_str(), &st, 0) == 0) {
        step.directory = InfoOf(st);
      } else if (errno != ENOENT && errno != ENOTDIR) {
        return errno;
      }
    }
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
                             : std::string(DirectoryPart(at)) + std::string(link);
  }
  return ELOOP;
}

int PosixFiles::OpenDirectory(std::string_view path, std::unique_ptr<Directory>* directory) {
  if (root_ < 0) return root_error_;
  std::string at = path.empty() ? std::string(".") : std::string(path);
  int fd = Retry([&] { return openat(root_, at.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
  if (fd < 0) return errno;
  *directory = std::make_unique<PosixDirectory>(fd);
  return 0;
}

}  // namespace zorpy
