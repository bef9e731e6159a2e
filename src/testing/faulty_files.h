// Files that fail on cue, for tests: wraps another Files, and every File and
// Directory it hands out, and makes the nth call of a kind on a file whose
// name holds a given part fail with an errno, without making the real call;
// it also counts the calls it passes on. Directory::Info, RemoveTemps, the
// directory's Sync and File::Info are passed on as they are. A test that needs one call of one file to misbehave otherwise wraps
// that file in a FileWrapper of its own. Given a clock, a wait for a lock
// that another holds passes on that clock instead of in real time.
#ifndef ZORPY_TESTING_FAULTY_FILES_H_
#define ZORPY_TESTING_FAULTY_FILES_H_

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/files.h"
#include "testing/fake_clock.h"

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
  explicit FaultyFiles(Files* files, FakeClock* clock = nullptr)
      : FilesWrapper(files), clock_(clock) {}

  // What a File's LockWithin does here: the lock taken at once when it is
  // free; otherwise, with a clock, that clock moved on by `timeout_ms` and
  // EWOULDBLOCK, as when the time ran out; without one, the real wait.
  int LockWithin(File& file, int timeout_ms);
  // The clock lock waits pass on from now; null for real waits.
  void WaitForLocksOn(FakeClock* clock) { clock_ = clock; }

  // The nth call of `call` (counted from 1) on a name that contains
  // `name_part` fails with `error`. A file's name is the one it was opened
  // by; one in a Directory is the directory's path and its name there (a
  // temporary file's holds its target's name). A Rename matches by either
  // name. A failed Close still closes the file, as Close promises, so that
  // nothing stays open or locked.
  void Fail(FileCall call, std::string_view name_part, int error, int nth = 1);

  // Runs `action` just before the nth call of `call` on a name that contains
  // `name_part` is made, as when another program changes the file then.
  void Before(FileCall call, std::string_view name_part, std::function<void()> action,
              int nth = 1);

  // The calls of that kind so far on names that contain `name_part`, failed
  // ones included.
  int Calls(FileCall call, std::string_view name_part = "") const;

  int Open(std::string_view name, OpenMode mode, std::unique_ptr<File>* file) override;
  int Resolve(std::string_view name, std::string* path) override;
  int OpenDirectory(std::string_view path, std::unique_ptr<Directory>* directory) override;

  // For the files and directories handed out: records the call and returns
  // the errno it is to fail with, or 0, having run what was to run before.
  int Check(FileCall call, std::string_view name, std::string_view other_name = "");
  // `file`, open under `name`, wrapped so that its calls are checked.
  std::unique_ptr<File> Wrap(std::unique_ptr<File> file, std::string name);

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

  FakeClock* clock_;
  std::vector<Fault> faults_;
  std::vector<Action> actions_;
  std::vector<Record> calls_;
};

}  // namespace zorpy

#endif  // ZORPY_TESTING_FAULTY_FILES_H_
