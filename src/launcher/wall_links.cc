#include "launcher/wall_links.h"

#include <algorithm>

namespace zorpy {

namespace {

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](char x, char y) { return Upper(x) == Upper(y); });
}

std::vector<std::string> SortedNames(const std::vector<WallEntry>& entries) {
  std::vector<std::string> names;
  for (const WallEntry& entry : entries) names.push_back(entry.name);
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

std::string WallFileFor(std::string_view door_name, const std::vector<WallEntry>& entries) {
  std::vector<std::string> names = SortedNames(entries);
  if (std::find(names.begin(), names.end(), door_name) != names.end())
    return std::string(door_name);
  for (const std::string& name : names)
    if (SameIgnoringCase(name, door_name)) return name;
  return std::string(door_name);
}

std::vector<std::string> WallMenus(const std::vector<WallEntry>& entries) {
  constexpr std::string_view kMenu = "ZORMENU.";
  std::vector<std::string> menus;
  for (const WallEntry& entry : entries) {
    if (entry.resolves && entry.name.size() >= kMenu.size() &&
        SameIgnoringCase(std::string_view(entry.name).substr(0, kMenu.size()), kMenu))
      menus.push_back(entry.name);
  }
  std::sort(menus.begin(), menus.end());
  return menus;
}

}  // namespace zorpy
