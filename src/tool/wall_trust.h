// Whom zorpy-wall acts for in a wall directory, as logrotate decides for a
// log's directory: root acts only where root alone may write, so that no
// link or list another user has left there can make it write as root. On a
// wall another user controls it refuses, naming the directory and its
// owner, unless told with --user whom to act as; it then becomes that user
// before it touches anything, and follows a link only to a file of theirs.
#ifndef ZORPY_TOOL_WALL_TRUST_H_
#define ZORPY_TOOL_WALL_TRUST_H_

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "host/files.h"

namespace zorpy {

struct Trust {
  enum Kind {
    kRoot,  // root, with no --user: every place on the way must be root's alone
    kUser,  // as `uid`: a link is followed only to a file that `uid` owns
  };
  Kind kind = kRoot;
  uint32_t uid = 0;
  std::string name;  // the user's, for the message
};

// Names of users and groups, for the message.
struct IdNames {
  std::function<std::string(uint32_t)> user;
  std::function<std::string(uint32_t)> group;
};

// Why the tool will not act on the way `steps` lead (PosixFiles::Trace of
// one of the wall's names, from `wall_dir`), in one line; empty when it may.
std::string TrustRefusal(const std::vector<PathStep>& steps, const Trust& trust,
                         const std::string& wall_dir, const IdNames& names);

}  // namespace zorpy

#endif  // ZORPY_TOOL_WALL_TRUST_H_
