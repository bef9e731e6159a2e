// The node directory as the launcher readies it for the door: opened once,
// locked without waiting, and changed only through names relative to that
// one descriptor, never through a path that could be swapped meanwhile. The
// descriptor stays open across exec, so the door holds the lock for its
// whole visit; it closes with the object otherwise. Its number is above
// standard error.
#ifndef ZORPY_HOST_NODE_DIRECTORY_H_
#define ZORPY_HOST_NODE_DIRECTORY_H_

#include <sys/types.h>

#include <string>
#include <string_view>

namespace zorpy {

class NodeDirectory {
 public:
  NodeDirectory() = default;
  ~NodeDirectory();
  NodeDirectory(const NodeDirectory&) = delete;
  NodeDirectory& operator=(const NodeDirectory&) = delete;

  // Each returns 0 or the errno of what failed.
  int Open(const std::string& path);
  // The directory's exclusive lock, at once or not at all: EWOULDBLOCK while
  // another process holds it.
  int Lock();

  // Whether the entry `name` is there and is not a symbolic link: a file of
  // the node's own rather than a link to the wall.
  bool OwnEntry(const std::string& name) const;

  // Points the link `name` at `target`: a new link under a temporary name,
  // renamed over whatever link is there, so the name is never missing.
  int MakeLink(const std::string& name, const std::string& target);
  // Writes `bytes` as the file `name` (mode `mode`), through a temporary
  // file renamed over it, so a reader finds the old file or the new one.
  int WriteFile(const std::string& name, std::string_view bytes, mode_t mode);

  int fd() const { return fd_; }

 private:
  // A name beside `name` for its replacement: ".NAME.PID.SUFFIX".
  static std::string Temporary(const std::string& name, std::string_view suffix);

  int fd_ = -1;
};

}  // namespace zorpy

#endif  // ZORPY_HOST_NODE_DIRECTORY_H_
