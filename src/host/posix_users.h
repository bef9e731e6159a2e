// Who a process acts as, for zorpy-wall run by root: the users and groups
// of the system's database, and the switch to one of them for good (as a
// program that drops root before it touches another user's files).
#ifndef ZORPY_HOST_POSIX_USERS_H_
#define ZORPY_HOST_POSIX_USERS_H_

#include <sys/types.h>

#include <string>
#include <string_view>

namespace zorpy {

struct UserIds {
  std::string name;
  uid_t uid = 0;
  gid_t gid = 0;
};

// USER or USER:GROUP, each a name or a number: the user, with their own
// primary group unless a group is named. False with `error` (one line)
// when there is no such user or group.
bool LookUpUser(std::string_view spec, UserIds* ids, std::string* error);

// Becomes `ids` for the rest of the process: their groups (the database's
// for the user, with `ids.gid` as the primary), then the group, then the
// user, real and effective alike, so that root cannot be had back. False
// with `error` when any step fails, and then the process must stop.
bool BecomeUser(const UserIds& ids, std::string* error);

// The name of the user or group, or its number when it has none.
std::string UserName(uid_t uid);
std::string GroupName(gid_t gid);

}  // namespace zorpy

#endif  // ZORPY_HOST_POSIX_USERS_H_
