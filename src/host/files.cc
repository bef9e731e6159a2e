/*
 * Takes names and paths apart as plain text, without looking at the disk.
 */
#include "host/files.h"

namespace zorpy {

bool IsTempName(std::string_view name, std::string_view target) {
  constexpr std::string_view kSuffix = ".tmp";
  constexpr size_t kDigits = 16;
  // For the target "A.DAT" this asks for 1 + 5 + 1 + 16 + 4 = 27 characters, which also keeps the
  // indexing below inside the name.
  if (target.empty() || name.size() != 1 + target.size() + 1 + kDigits + kSuffix.size())
    return false;
  if (name[0] != '.' || name.substr(1, target.size()) != target ||
      name[1 + target.size()] != '.' || !name.ends_with(kSuffix))
    return false;
  std::string_view digits = name.substr(2 + target.size(), kDigits);
  return digits.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

std::string_view DirectoryPart(std::string_view path) {
  size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash + 1);
}

std::string_view NamePart(std::string_view path) {
  return path.substr(DirectoryPart(path).size());
}

}  // namespace zorpy
