/*
 * Puts planned failures and actions in front of a Files target. Fail and Before store rules; an
 * intercepted call goes through Check first and reaches the target only when Check answers 0.
 * Calls on a handle carry no name, so Open and CreateTemp note one in names_ for NameOf to find,
 * until Close drops it. SameFile, RemoveTemps and SyncDirectory go straight to the target, neither
 * recorded nor failed.
 */
#include "host/faulty_files.h"

#include <utility>

namespace zorpy {

namespace {

// An empty part is found in every name, so a rule with one matches every checked call of its kind.
bool Holds(std::string_view name, std::string_view part) {
  return name.find(part) != std::string_view::npos;
}

}  // namespace

// The fault keeps its own tally, so calls made before it was added do not count towards nth.
void FaultyFiles::Fail(FileCall call, std::string_view name_part, int error,
                       int nth) {
  faults_.push_back(Fault{call, std::string(name_part), error, nth});
}

void FaultyFiles::Before(FileCall call, std::string_view name_part,
                         std::function<void()> action, int nth) {
  actions_.push_back(Action{call, std::string(name_part), std::move(action), nth});
}

// Calls that were made to fail count too, since Check records before it decides. A rename whose
// two names both match counts once.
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
    // Actions run before the target is called, so the call meets whatever the action changed.
    if (++action.seen == action.nth) action.action();
  }
  int error = 0;
  for (Fault& fault : faults_) {
    if (fault.call != call) continue;
    if (!Holds(name, fault.name_part) && !Holds(other_name, fault.name_part))
      continue;
    // The tally must rise even when an earlier fault has set the error. With EIO at nth 1 and
    // ENOSPC at nth 2 on one name, the first call gives EIO and the second ENOSPC.
    if (++fault.seen == fault.nth && error == 0) error = fault.error;
  }
  return error;
}

std::string FaultyFiles::NameOf(int handle) const {
  auto it = names_.find(handle);
  return it == names_.end() ? "" : it->second;
}

int FaultyFiles::Open(std::string_view name, OpenMode mode, int* handle) {
  if (int error = Check(FileCall::kOpen, name)) return error;
  int result = files_->Open(name, mode, handle);
  if (result == 0) names_[*handle] = std::string(name);
  return result;
}

int FaultyFiles::Read(int handle, char* buffer, size_t size, size_t* got) {
  if (int error = Check(FileCall::kRead, NameOf(handle))) return error;
  return files_->Read(handle, buffer, size, got);
}

int FaultyFiles::Write(int handle, std::string_view bytes) {
  if (int error = Check(FileCall::kWrite, NameOf(handle))) return error;
  return files_->Write(handle, bytes);
}

int FaultyFiles::Size(int handle, int64_t* size) {
  if (int error = Check(FileCall::kSize, NameOf(handle))) return error;
  return files_->Size(handle, size);
}

int FaultyFiles::Seek(int handle, int64_t offset) {
  if (int error = Check(FileCall::kSeek, NameOf(handle))) return error;
  return files_->Seek(handle, offset);
}

int FaultyFiles::Lock(int handle) {
  if (int error = Check(FileCall::kLock, NameOf(handle))) return error;
  return files_->Lock(handle);
}

// Counted and failed as Lock: to the door both take the same lock.
int FaultyFiles::TryLock(int handle) {
  if (int error = Check(FileCall::kLock, NameOf(handle))) return error;
  return files_->TryLock(handle);
}

int FaultyFiles::SameFile(int handle, std::string_view name, bool* same) {
  return files_->SameFile(handle, name, same);
}

int FaultyFiles::Close(int handle) {
  // A planned failure still closes the target's file, so no handle is left open. The name is
  // dropped only after Check has used it.
  int error = Check(FileCall::kClose, NameOf(handle));
  names_.erase(handle);
  int result = files_->Close(handle);
  return error ? error : result;
}

int FaultyFiles::Resolve(std::string_view name, std::string* path) {
  if (int error = Check(FileCall::kResolve, name)) return error;
  return files_->Resolve(name, path);
}

int FaultyFiles::CreateTemp(std::string_view path, std::string* temp_path,
                            int* handle) {
  if (int error = Check(FileCall::kCreateTemp, path)) return error;
  int result = files_->CreateTemp(path, temp_path, handle);
  // Later calls on this handle match by the temporary name, though CreateTemp itself was matched
  // by `path`.
  if (result == 0) names_[*handle] = *temp_path;
  return result;
}

int FaultyFiles::Sync(int handle) {
  if (int error = Check(FileCall::kSync, NameOf(handle))) return error;
  return files_->Sync(handle);
}

int FaultyFiles::Rename(std::string_view from, std::string_view to) {
  if (int error = Check(FileCall::kRename, from, to)) return error;
  return files_->Rename(from, to);
}

int FaultyFiles::RemoveTemps(std::string_view path) { return files_->RemoveTemps(path); }

int FaultyFiles::SyncDirectory(std::string_view path) { return files_->SyncDirectory(path); }

int FaultyFiles::Remove(std::string_view path) {
  if (int error = Check(FileCall::kRemove, path)) return error;
  return files_->Remove(path);
}

}  // namespace zorpy
