// Files that fail on cue, for tests: wraps another Files and makes the nth
// call of a kind on a file whose name holds a given part fail with an errno,
// without making the real call; it also counts the calls it passes on.
// SameFile, RemoveTemps and SyncDirectory are passed on as they are.
#ifndef ZORPY_TESTING_FAULTY_FILES_H_
#define ZORPY_TESTING_FAULTY_FILES_H_

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "host/files.h"

namespace zorpy {

enum class FileCall {
  kOpen,
  kRead,
  kWrite,
  kSize,
  kSeek,
  kLock,
  kClose,
  kResolve,
  kCreateTemp,
  kSync,
  kRename,
  kRemove,
};

class FaultyFiles : public FilesWrapper {
 public:
  explicit FaultyFiles(Files* files) : FilesWrapper(files) {}

  // The nth call of `call` (counted from 1) on a name that contains
  // `name_part` fails with `error`. A handle's name is the one it was opened
  // by; a temporary file's is its path, which holds the target's name. A
  // Rename matches by either name. A failed Close still closes the file, so
  // that nothing stays open or locked.
  void Fail(FileCall call, std::string_view name_part, int error, int nth = 1);

  // Runs `action` just before the nth call of `call` on a name that contains
  // `name_part` is made, as when another program changes the file then.
  void Before(FileCall call, std::string_view name_part, std::function<void()> action,
              int nth = 1);

  // The calls of that kind so far on names that contain `name_part`, failed
  // ones included.
  int Calls(FileCall call, std::string_view name_part = "") const;

  int Open(std::string_view name, OpenMode mode, int* handle) override;
  int Read(int handle, char* buffer, size_t size, size_t* got) override;
  int Write(int handle, std::string_view bytes) override;
  int Size(int handle, int64_t* size) override;
  int Seek(int handle, int64_t offset) override;
  int Lock(int handle) override;
  int TryLock(int handle) override;
  int Close(int handle) override;
  int Resolve(std::string_view name, std::string* path) override;
  int CreateTemp(std::string_view path, std::string* temp_path,
                 int* handle) override;
  int Sync(int handle) override;
  int Rename(std::string_view from, std::string_view to) override;
  int Remove(std::string_view path) override;

 private:
  struct Fault {
    FileCall call;
    std::string name_part;
    int error;
    int nth;
    int seen = 0;
  };
  struct Action {
    FileCall call;
    std::string name_part;
    std::function<void()> action;
    int nth;
    int seen = 0;
  };
  struct Record {
    FileCall call;
    std::string name, other_name;
  };

  // Records the call and returns the errno it is to fail with, or 0.
  int Check(FileCall call, std::string_view name,
            std::string_view other_name = "");
  std::string NameOf(int handle) const;
  // Check's errno, or else what `forward` returns.
  template <typename Forward>
  int Guarded(FileCall call, std::string_view name, Forward forward) {
    if (int error = Check(call, name)) return error;
    return forward();
  }

  std::vector<Fault> faults_;
  std::vector<Action> actions_;
  std::vector<Record> calls_;
  std::map<int, std::string> names_;
};

}  // namespace zorpy

#endif  // ZORPY_TESTING_FAULTY_FILES_H_
