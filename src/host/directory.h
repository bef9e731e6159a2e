// What a folder of numbered files (a message area) needs beside Files: the
// names it holds, and a file moved to a name that no entry has, so that a
// new file never replaces one that another program wrote. Paths are used
// as they are given. Each returns 0 or the errno of the failure.
#ifndef ZORPY_HOST_DIRECTORY_H_
#define ZORPY_HOST_DIRECTORY_H_

#include <string>
#include <string_view>
#include <vector>

namespace zorpy {

// Stores in *names the names of the regular files in the directory at
// `path` (no links, directories or devices), in no order. On failure *names
// is left as it was.
int ListRegularFiles(std::string_view path, std::vector<std::string>* names);

// Moves the file at `from` to `to` in the same directory in one step, so
// that a reader finds no file at `to`, then the whole of it: a hard link,
// then the old name's removal (which, where it fails, leaves a second name
// of the same file), or a rename that replaces nothing where the
// filesystem has no hard links. EEXIST when an entry named `to` is there,
// and then nothing changes.
int MoveToNewName(std::string_view from, std::string_view to);

}  // namespace zorpy

#endif  // ZORPY_HOST_DIRECTORY_H_
