// What zorpy-node asks of the system besides its node directory: paths and
// what they are, the bytes of a small file, a directory's names, where the
// launcher itself is, the caller's socket handed by number, and the door's
// start in the launcher's place. Each failure comes back as its errno.
#ifndef ZORPY_HOST_LAUNCH_SYSTEM_H_
#define ZORPY_HOST_LAUNCH_SYSTEM_H_

#include <cstddef>
#include <string>
#include <vector>

namespace zorpy {

// What a path is once its links are followed.
enum class PathKind { kMissing, kDirectory, kRegular, kOther };
PathKind KindOf(const std::string& path);

// The absolute path of `path` with every link resolved; 0 or errno.
int RealPath(const std::string& path, std::string* real);

// Makes `path` the working directory; 0 or errno.
int EnterDirectory(const std::string& path);

// The whole of a small regular file, opened without waiting (a FIFO never
// blocks the open) and never read past `most` bytes.
struct SmallFile {
  enum class Trouble { kNone, kNotRegular, kTooLarge };
  Trouble trouble = Trouble::kNone;
  long long size = 0;  // as the file said, for kTooLarge
  std::string bytes;
};
int ReadSmallFile(const std::string& path, size_t most, SmallFile* file);

// One name in a directory, and whether it is anything once links are followed.
struct NamedEntry {
  std::string name;
  bool resolves = false;
};
int ListDirectory(const std::string& path, std::vector<NamedEntry>* entries);

// The directory of the running program itself, its links resolved.
int OwnDirectory(std::string* directory);

bool IsExecutableFile(const std::string& path);

// What an inherited descriptor number holds.
enum class Handle { kSocket, kNotOpen, kNotSocket };
Handle HandleKind(long handle);

// Makes the socket `handle` the process's standard input and output and
// closes every other descriptor above standard error but `keep` (above 2).
int HandOverSocket(int handle, int keep);

// Replaces this process with the program `path`, without arguments; returns
// only on failure, with its errno.
int RunInstead(const std::string& path);

// A system error number in words, "Too many open files".
std::string ErrorText(int error);

}  // namespace zorpy

#endif  // ZORPY_HOST_LAUNCH_SYSTEM_H_
