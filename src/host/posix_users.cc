/*
 * Turns a USER or USER:GROUP text into ids through the system's user and group database, switches
 * the process to such ids, and turns ids back into names. LookUpUser fills the UserIds that
 * BecomeUser takes, so a bad name is reported before any privilege changes. Every database lookup
 * goes through Find, which owns the buffer handling; the callers choose between lookup by number
 * and by name.
 */
#include "host/posix_users.h"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <vector>

namespace zorpy {

namespace {

// A whole decimal number that fits the id.
template <typename Id>
bool Number(std::string_view text, Id* id) {
  unsigned long value = 0;
  auto [at, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc() || at != text.data() + text.size()) return false;
  *id = static_cast<Id>(value);
  // The cast may drop high bits: with a 32-bit id, 4294967296 would become 0, which is root.
  // Comparing back rejects it, and the text is then looked up as a name.
  return static_cast<unsigned long>(*id) == value;
}

// One entry of the user or group database through getpwnam_r and its kin,
// its strings in `buffer`, which grows until the entry fits.
template <typename Entry, typename Call>
bool Find(Call call, Entry* entry, std::vector<char>* buffer) {
  buffer->resize(1024);
  for (;;) {
    Entry* found = nullptr;
    int error = call(entry, buffer->data(), buffer->size(), &found);
    // ERANGE means the entry did not fit: the buffer doubles from 1024 bytes up to 1 MiB, and a
    // larger entry counts as not found.
    if (error == ERANGE && buffer->size() < (1u << 20)) {
      buffer->resize(buffer->size() * 2);
      continue;
    }
    return error == 0 && found != nullptr;
  }
}

// Text that is all digits is looked up only as an id, which must have an entry in the database.
bool FindUser(const std::string& user, passwd* entry, std::vector<char>* buffer) {
  uid_t uid = 0;
  if (Number(user, &uid))
    return Find(
        [&](passwd* e, char* b, size_t n, passwd** r) { return getpwuid_r(uid, e, b, n, r); },
        entry, buffer);
  return Find([&](passwd* e, char* b, size_t n,
                  passwd** r) { return getpwnam_r(user.c_str(), e, b, n, r); },
              entry, buffer);
}

bool FindGroup(const std::string& name, group* entry, std::vector<char>* buffer) {
  gid_t gid = 0;
  if (Number(name, &gid))
    return Find(
        [&](group* e, char* b, size_t n, group** r) { return getgrgid_r(gid, e, b, n, r); },
        entry, buffer);
  return Find([&](group* e, char* b, size_t n,
                  group** r) { return getgrnam_r(name.c_str(), e, b, n, r); },
              entry, buffer);
}

}  // namespace

bool LookUpUser(std::string_view spec, UserIds* ids, std::string* error) {
  size_t colon = spec.find(':');
  std::string user(spec.substr(0, colon));
  std::string group_name =
      colon == std::string_view::npos ? "" : std::string(spec.substr(colon + 1));
  if (user.empty() || (colon != std::string_view::npos && group_name.empty())) {
    *error = "--user needs USER or USER:GROUP";
    return false;
  }
  passwd pw;
  std::vector<char> buffer;
  if (!FindUser(user, &pw, &buffer)) {
    *error = "no user \"" + user + "\"";
    return false;
  }
  // The name is copied here because pw's strings lie in `buffer`, which the group lookup below
  // reuses.
  UserIds looked{pw.pw_name, pw.pw_uid, pw.pw_gid};
  if (!group_name.empty()) {
    group gr;
    if (!FindGroup(group_name, &gr, &buffer)) {
      *error = "no group \"" + group_name + "\"";
      return false;
    }
    looked.gid = gr.gr_gid;
  }
  *ids = looked;
  return true;
}

bool BecomeUser(const UserIds& ids, std::string* error) {
  auto failed = [&](const char* step) {
    *error = "cannot become " + ids.name + " (" + step + ": " + std::strerror(errno) + ")";
    return false;
  };
  // Groups go first and the user last, since setuid gives up the privilege the other two steps
  // need. Without root, initgroups would fail, so the supplementary groups stay as they are.
  if (geteuid() == 0 && initgroups(ids.name.c_str(), ids.gid) != 0) return failed("initgroups");
  if (setgid(ids.gid) != 0) return failed("setgid");
  if (setuid(ids.uid) != 0) return failed("setuid");
  // Getting root back must fail, unless root is the user asked for.
  if (getuid() != ids.uid || geteuid() != ids.uid || getgid() != ids.gid ||
      getegid() != ids.gid || (ids.uid != 0 && setuid(0) == 0)) {
    // The comparisons set no errno, and `failed` puts errno in its message.
    errno = EPERM;
    return failed("checking");
  }
  return true;
}

std::string UserName(uid_t uid) {
  passwd pw;
  std::vector<char> buffer;
  if (Find([&](passwd* e, char* b, size_t n, passwd** r) { return getpwuid_r(uid, e, b, n, r); },
           &pw, &buffer))
    return pw.pw_name;
  return std::to_string(uid);
}

std::string GroupName(gid_t gid) {
  group gr;
  std::vector<char> buffer;
  if (Find([&](group* e, char* b, size_t n, group** r) { return getgrgid_r(gid, e, b, n, r); },
           &gr, &buffer))
    return gr.gr_name;
  return std::to_string(gid);
}

}  // namespace zorpy
