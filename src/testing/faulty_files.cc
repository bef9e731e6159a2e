#include "testing/faulty_files.h"

#include <utility>

namespace zorpy {

namespace {

bool Holds(std::string_view name, std::string_view part) {
  return name.find(part) != std::string_view::npos;
}

}  // namespace

void FaultyFiles::Fail(FileCall call, std::string_view name_part, int error,
                       int nth) {
  faults_.push_back(Fault{call, std::string(name_part), error, nth});
}

void FaultyFiles::Before(FileCall call, std::string_view name_part,
                         std::function<void()> action, int nth) {
  actions_.push_back(Action{call, std::string(name_part), std::move(action), nth});
}

int FaultyFiles::Calls(FileCall call, std::string_view name_part) const {
  int count = 0;
  for (const Record& record : calls_) {
    if (record.call == call && (Holds(record.name, name_part) ||
                                Holds(record.other_name, name_part))) {
      ++count;
    }
  }
  return count;
}

int FaultyFiles::Check(FileCall call, std::string_view name,
                       std::string_view other_name) {
  calls_.push_back(Record{call, std::string(name), std::string(other_name)});
  for (Action& action : actions_) {
    if (action.call != call) continue;
    if (!Holds(name, action.name_part) && !Holds(other_name, action.name_part)) continue;
    if (++action.seen == action.nth) action.action();
  }
  int error = 0;
  for (Fault& fault : faults_) {
    if (fault.call != call) continue;
    if (!Holds(name, fault.name_part) && !Holds(other_name, fault.name_part))
      continue;
    if (++fault.seen == fault.nth && error == 0) error = fault.error;
  }
  return error;
}

std::string FaultyFiles::NameOf(int handle) const {
  auto it = names_.find(handle);
  return it == names_.end() ? "" : it->second;
}

int FaultyFiles::Open(std::string_view name, OpenMode mode, int* handle) {
  int result = Guarded(FileCall::kOpen, name,
                       [&] { return FilesWrapper::Open(name, mode, handle); });
  if (result == 0) names_[*handle] = std::string(name);
  return result;
}

int FaultyFiles::Read(int handle, char* buffer, size_t size, size_t* got) {
  return Guarded(FileCall::kRead, NameOf(handle),
                 [&] { return FilesWrapper::Read(handle, buffer, size, got); });
}

int FaultyFiles::Write(int handle, std::string_view bytes) {
  return Guarded(FileCall::kWrite, NameOf(handle),
                 [&] { return FilesWrapper::Write(handle, bytes); });
}

int FaultyFiles::Size(int handle, int64_t* size) {
  return Guarded(FileCall::kSize, NameOf(handle),
                 [&] { return FilesWrapper::Size(handle, size); });
}

int FaultyFiles::Seek(int handle, int64_t offset) {
  return Guarded(FileCall::kSeek, NameOf(handle),
                 [&] { return FilesWrapper::Seek(handle, offset); });
}

int FaultyFiles::Lock(int handle) {
  return Guarded(FileCall::kLock, NameOf(handle), [&] { return FilesWrapper::Lock(handle); });
}

// Counted and failed as Lock: to the door both take the same lock.
int FaultyFiles::TryLock(int handle) {
  return Guarded(FileCall::kLock, NameOf(handle), [&] { return FilesWrapper::TryLock(handle); });
}

int FaultyFiles::Close(int handle) {
  int error = Check(FileCall::kClose, NameOf(handle));
  names_.erase(handle);
  int result = FilesWrapper::Close(handle);  // even a failed Close releases the file
  return error ? error : result;
}

int FaultyFiles::Resolve(std::string_view name, std::string* path) {
  return Guarded(FileCall::kResolve, name, [&] { return FilesWrapper::Resolve(name, path); });
}

int FaultyFiles::CreateTemp(std::string_view path, std::string* temp_path, int* handle) {
  int result = Guarded(FileCall::kCreateTemp, path,
                       [&] { return FilesWrapper::CreateTemp(path, temp_path, handle); });
  if (result == 0) names_[*handle] = *temp_path;
  return result;
}

int FaultyFiles::Sync(int handle) {
  return Guarded(FileCall::kSync, NameOf(handle), [&] { return FilesWrapper::Sync(handle); });
}

int FaultyFiles::Rename(std::string_view from, std::string_view to) {
  if (int error = Check(FileCall::kRename, from, to)) return error;
  return FilesWrapper::Rename(from, to);
}

int FaultyFiles::Remove(std::string_view path) {
  return Guarded(FileCall::kRemove, path, [&] { return FilesWrapper::Remove(path); });
}

}  // namespace zorpy
