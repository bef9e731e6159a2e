// A fresh directory for one test, under $TMPDIR or /tmp, removed with all it
// holds when the TempDir goes. Names are relative to it.
#ifndef ZORPY_TESTING_TEST_TEMP_DIR_H_
#define ZORPY_TESTING_TEST_TEMP_DIR_H_

#include <string>
#include <string_view>
#include <vector>

namespace zorpy {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }

  // Creates or replaces the file `name` with exactly `bytes`.
  void Write(std::string_view name, std::string_view bytes) const;
  // The whole file; empty when it cannot be read.
  std::string Read(std::string_view name) const;
  // There is an entry of that name (a dangling link counts).
  bool Exists(std::string_view name) const;
  // The names in the directory itself (or in its `subdirectory`), sorted.
  std::vector<std::string> List(std::string_view subdirectory = "") const;

 private:
  std::string path_;
};

}  // namespace zorpy

#endif  // ZORPY_TESTING_TEST_TEMP_DIR_H_
