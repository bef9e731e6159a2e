/*
 * Makes a uniquely named directory, does file operations below it by joining names to its path,
 * and removes the whole tree on destruction.
 */
#include "testing/test_temp_dir.h"

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace zorpy {

namespace fs = std::filesystem;

TempDir::TempDir() {
  const char* base = getenv("TMPDIR");
  // An empty TMPDIR counts as unset.
  std::string pattern =
      std::string(base && *base ? base : "/tmp") + "/zorpy-test-XXXXXX";
  // mkdtemp replaces the X's in place, so only afterwards does the pattern hold the real path.
  if (mkdtemp(pattern.data()) == nullptr)
    throw std::runtime_error("cannot make a directory from " + pattern);
  path_ = pattern;
}

TempDir::~TempDir() {
  // With an error code remove_all reports failure instead of throwing, which a destructor must not
  // do.
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

void TempDir::Write(std::string_view name, std::string_view bytes) const {
  std::ofstream out(path_ + "/" + std::string(name),
                    std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // A failed open or write shows here too, as the stream stays in its failed state.
  if (!out.flush())
    throw std::runtime_error("cannot write " + std::string(name));
}

std::string TempDir::Read(std::string_view name) const {
  std::ifstream in(path_ + "/" + std::string(name), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

bool TempDir::Exists(std::string_view name) const {
  std::error_code error;
  // symlink_status looks at the link itself, so its target need not exist.
  return fs::exists(fs::symlink_status(path_ + "/" + std::string(name), error));
}

std::vector<std::string> TempDir::List(std::string_view subdirectory) const {
  std::vector<std::string> names;
  for (const fs::directory_entry& entry :
       fs::directory_iterator(path_ + "/" + std::string(subdirectory)))
    names.push_back(entry.path().filename().string());
  // The iterator gives entries in no particular order; sorting lets tests compare whole lists.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace zorpy
