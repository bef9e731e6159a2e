/*
 * Lists, reads, adds and removes the numbered message files of one directory. A caller takes the
 * highest number from ListArea and passes it to AddAreaMessage, which advances it once the new
 * file has its name, so several posts in a row need no fresh listing. New bytes are completed in a
 * temporary file of the same directory, so no N.msg appears half written. Results are 0 or an
 * errno value.
 */
#include "tool/message_area.h"

#include <algorithm>
#include <cerrno>
#include <memory>

#include "host/directory.h"
#include "io/text.h"
#include "tool/stored_message.h"

namespace zorpy {

namespace {

// The temporary files' base: ".zorpy-post.<random>.tmp", which no tosser
// takes for a message.
constexpr std::string_view kTempBase = "zorpy-post";
// Nine digits end at 999999999, which fits the uint32_t sum in MessageNumber and the int32_t cast
// before DecimalText.
constexpr size_t kMaxDigits = 9;
// How many taken numbers in a row a new message steps over before it gives up.
constexpr int kMaxTaken = 1000;

std::string MessagePath(std::string_view area, uint32_t number) {
  return AreaPath(area, DecimalText(static_cast<int32_t>(number)) + ".msg");
}

bool MessageNumber(std::string_view name, uint32_t* number) {
  if (name.size() < 5) return false;
  std::string_view suffix = name.substr(name.size() - 4);
  if (LowerText(suffix) != ".msg") return false;
  std::string_view digits = name.substr(0, name.size() - 4);
  if (digits.empty() || digits.size() > kMaxDigits || digits.front() == '0' ||
      digits.find_first_not_of("0123456789") != std::string_view::npos)
    return false;
  uint32_t value = 0;
  for (char d : digits) value = value * 10 + static_cast<uint32_t>(d - '0');
  *number = value;
  return true;
}

}  // namespace

int ListArea(std::string_view area, AreaListing* listing) {
  std::vector<std::string> names;
  if (int error = ListRegularFiles(area, &names); error != 0) return error;
  AreaListing found;
  for (std::string& name : names) {
    uint32_t number = 0;
    if (!MessageNumber(name, &number)) continue;
    found.highest = std::max(found.highest, number);
    if (number >= 2) found.messages.push_back(AreaEntry{number, std::move(name)});
  }
  // Where names differ by case, 9.MSG and 9.msg can both exist with the number 9; the name then
  // settles the order, capitals first.
  std::sort(found.messages.begin(), found.messages.end(),
            [](const AreaEntry& a, const AreaEntry& b) {
              return a.number != b.number ? a.number < b.number : a.name < b.name;
            });
  *listing = std::move(found);
  return 0;
}

std::string AreaPath(std::string_view area, std::string_view name) {
  std::string path(area);
  if (!path.empty() && path.back() != '/') path += '/';
  return path + std::string(name);
}

int ReadAreaMessage(Files& files, std::string_view path, std::string* bytes) {
  std::unique_ptr<File> file;
  if (int error = files.Open(path, OpenMode::kRead, &file); error != 0) return error;
  // The extra byte lets ParseStoredMessage tell a text that is too long from one of exactly
  // kMaxMessageText bytes.
  const size_t limit = kStoredHeaderSize + kMaxMessageText + 1;
  // As much room as the file needs (and one byte to find its end), grown
  // should it grow meanwhile; never more than the bound.
  int64_t size = 0;
  if (file->Size(&size) != 0 || size < 0) size = 0;
  std::string read(std::min(limit, static_cast<size_t>(size) + 1), '\0');
  size_t have = 0;
  while (have < limit) {
    if (have == read.size()) read.resize(std::min(limit, read.size() * 2));
    size_t got = 0;
    if (int error = file->Read(read.data() + have, read.size() - have, &got); error != 0)
      return error;
    // Only a read of nothing marks the end; a short read goes round again. A 5-byte file gets a
    // 6-byte buffer, so its end is found without growing.
    if (got == 0) break;
    have += got;
  }
  read.resize(have);
  *bytes = std::move(read);
  return 0;
}

int AddAreaMessage(Files& files, std::string_view area, std::string_view bytes,
                   uint32_t* highest) {
  std::unique_ptr<Directory> directory;
  if (int error = files.OpenDirectory(area, &directory); error != 0) return error;
  std::string temp;
  std::unique_ptr<File> file;
  if (int error = directory->CreateTemp(kTempBase, &temp, &file); error != 0) return error;
  int error = file->Write(bytes);
  if (error == 0) error = file->Sync();
  // The file is closed even after a failed write or sync, and the close's own error counts only if
  // none came before, so the first cause is the one returned.
  int closed = file->Close();
  if (error == 0) error = closed;
  uint32_t number = *highest;
  if (error == 0) {
    error = EEXIST;
    // The number is raised before each try, so a *highest of 1 starts at 2 and leaves 1.msg alone.
    // EEXIST moves on to the next number, while another error ends the loop at once; after
    // kMaxTaken taken numbers EEXIST itself is returned.
    for (int tried = 0; tried < kMaxTaken && error == EEXIST; ++tried)
      error = MoveToNewName(AreaPath(area, temp), MessagePath(area, ++number));
  }
  if (error != 0) {
    directory->Remove(temp);
    return error;
  }
  *highest = number;
  // The new name is on the disk when the run reports it done.
  return directory->Sync();
}

// Builds the same lower-case name as MessagePath, so it matches what AddAreaMessage created and
// not an entry spelled 9.MSG.
int RemoveAreaMessage(Files& files, std::string_view area, uint32_t number) {
  std::unique_ptr<Directory> directory;
  if (int error = files.OpenDirectory(area, &directory); error != 0) return error;
  return directory->Remove(DecimalText(static_cast<int32_t>(number)) + ".msg");
}

int RemoveAreaTemps(Files& files, std::string_view area) {
  std::unique_ptr<Directory> directory;
  if (int error = files.OpenDirectory(area, &directory); error != 0) return error;
  return directory->RemoveTemps(kTempBase);
}

}  // namespace zorpy
