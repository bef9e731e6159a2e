/*
 * Lists a directory's regular files and moves a file without replacing an existing one, both
 * returning 0 or an errno value.
 */
#include "host/directory.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace zorpy {

int ListRegularFiles(std::string_view path, std::vector<std::string>* names) {
  std::string directory(path);
  DIR* dir = opendir(directory.c_str());
  if (!dir) return errno;
  std::vector<std::string> found;
  errno = 0;
  while (const dirent* entry = readdir(dir)) {
    bool regular = entry->d_type == DT_REG;
    if (entry->d_type == DT_UNKNOWN) {
      // Some file systems give no type in the entry. Links are not followed, so a symbolic link is
      // left out here as well.
      struct stat st;
      regular = fstatat(dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                S_ISREG(st.st_mode);
    }
    if (regular) found.emplace_back(entry->d_name);
    // A null from readdir means the end or an error, told apart by errno alone, which fstatat may
    // have set.
    errno = 0;
  }
  int error = errno;
  closedir(dir);
  if (error != 0) return error;
  *names = std::move(found);
  return 0;
}

int MoveToNewName(std::string_view from, std::string_view to) {
  std::string a(from), b(to);
  if (link(a.c_str(), b.c_str()) == 0) {
    unlink(a.c_str());
    return 0;
  }
  if (errno != EPERM && errno != EOPNOTSUPP) return errno;
  return renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_NOREPLACE) == 0 ? 0 : errno;
}

}  // namespace zorpy
