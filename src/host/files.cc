#include "host/files.h"

#include <cerrno>
#include <utility>

namespace zorpy {

File::File(File&& other) noexcept
    : files_(other.files_), handle_(std::exchange(other.handle_, -1)) {}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    Close();
    files_ = other.files_;
    handle_ = std::exchange(other.handle_, -1);
  }
  return *this;
}

int File::Read(char* buffer, size_t size, size_t* got) {
  return is_open() ? files_->Read(handle_, buffer, size, got) : EBADF;
}

int File::Write(std::string_view bytes) {
  return is_open() ? files_->Write(handle_, bytes) : EBADF;
}

int File::Size(int64_t* size) {
  return is_open() ? files_->Size(handle_, size) : EBADF;
}

int File::Seek(int64_t offset) {
  return is_open() ? files_->Seek(handle_, offset) : EBADF;
}

int File::Lock() { return is_open() ? files_->Lock(handle_) : EBADF; }

int File::TryLock() { return is_open() ? files_->TryLock(handle_) : EBADF; }

int File::SameFile(std::string_view name, bool* same) {
  return is_open() ? files_->SameFile(handle_, name, same) : EBADF;
}

int File::Sync() { return is_open() ? files_->Sync(handle_) : EBADF; }

int File::Close() {
  if (!is_open()) return 0;
  // Forgotten first: the handle is released whatever Close reports, and the
  // number may be another file's by the time this File is used again.
  return files_->Close(std::exchange(handle_, -1));
}

int Files::Open(std::string_view name, OpenMode mode, File* file) {
  int handle = -1;
  if (int error = OpenHandle(name, mode, &handle)) return error;
  *file = File(this, handle);
  return 0;
}

int Files::CreateTemp(std::string_view path, std::string* temp_path,
                      File* file) {
  int handle = -1;
  if (int error = CreateTempHandle(path, temp_path, &handle)) return error;
  *file = File(this, handle);
  return 0;
}

}  // namespace zorpy
