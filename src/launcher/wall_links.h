// Which links the launcher makes in a node directory, and to what, from what
// the wall directory holds: the door's own files, each linked to the wall's
// file of that name as the door would find it there, and the wall's menus.
#ifndef ZORPY_LAUNCHER_WALL_LINKS_H_
#define ZORPY_LAUNCHER_WALL_LINKS_H_

#include <string>
#include <string_view>
#include <vector>

namespace zorpy {

// The names in a node directory that are links to the wall's files: the
// activity log, the one-liner's three files and the history.
inline const std::vector<std::string> kWallFileNames = {"ZORPY1.LOG", "ZORPY1.DAT", "ZORPY1.ANS",
                                                        "ZORPY1.ASC", "ZORPY1.HIS"};

// One entry of the wall directory.
struct WallEntry {
  std::string name;
  bool resolves = false;  // it is something once links are followed
};

// The name in the wall (`entries`, in any order) that the door's file
// `door_name` is: that name exactly, else the first name equal to it
// ignoring case, else `door_name` itself, which the door creates.
std::string WallFileFor(std::string_view door_name, const std::vector<WallEntry>& entries);

// The wall's menu screens, ZORMENU.* in any case, that resolve, sorted.
std::vector<std::string> WallMenus(const std::vector<WallEntry>& entries);

}  // namespace zorpy

#endif  // ZORPY_LAUNCHER_WALL_LINKS_H_
