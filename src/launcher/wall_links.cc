/*
 * Matches names against a listing of the wall directory that the caller passes in; no directory is
 * read here.
 */
#include "launcher/wall_links.h"

#include <algorithm>

#include "host/files.h"

namespace zorpy {

std::string WallFileFor(std::string_view door_name, const std::vector<WallEntry>& entries) {
  // The first in byte order of the names equal to it ignoring case.
  const std::string* found = nullptr;
  for (const WallEntry& entry : entries) {
    // An exact name wins at once, wherever it stands; a match by case alone waits for the whole
    // list.
    if (entry.name == door_name) return entry.name;
    if (SameNameIgnoringCase(entry.name, door_name) && (!found || entry.name < *found))
      found = &entry.name;
  }
  return found ? *found : std::string(door_name);
}

std::vector<std::string> WallMenus(const std::vector<WallEntry>& entries) {
  constexpr std::string_view kMenu = "ZORMENU.";
  std::vector<std::string> menus;
  // The dot is part of the prefix, so a bare ZORMENU, seven characters against eight, is left out.
  for (const WallEntry& entry : entries) {
    if (entry.resolves && entry.name.size() >= kMenu.size() &&
        SameNameIgnoringCase(std::string_view(entry.name).substr(0, kMenu.size()), kMenu))
      menus.push_back(entry.name);
  }
  std::sort(menus.begin(), menus.end());
  return menus;
}

}  // namespace zorpy
