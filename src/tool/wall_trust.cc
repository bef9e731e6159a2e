/*
 * Walks the traced steps from first to last and returns the message for the first one that breaks
 * the rule, or an empty string when none does. Under kRoot each step's directory is judged and the
 * entry in it is not; under kUser the entries after the first are judged, by owner, and
 * directories are not. Paths and names pass through Escaped before they enter the message.
 */
#include "tool/wall_trust.h"

#include "tool/wall_tool_args.h"

namespace zorpy {

namespace {

// A path as the sysop gave it: from the wall directory unless absolute,
// escaped, since a link's target is whatever its maker wrote.
std::string Shown(const std::string& wall_dir, const std::string& path) {
  if (path.starts_with('/')) return Escaped(path);
  std::string base = wall_dir;
  if (!base.ends_with('/')) base += '/';
  return Escaped(base + path);
}

// The directory that holds `path`, shown without its last "/".
std::string HolderShown(const std::string& wall_dir, const std::string& path) {
  std::string holder(DirectoryPart(path));
  if (holder.empty()) return Escaped(wall_dir);
  // A lone "/" keeps its slash: Shown would take an empty path for one in the wall directory.
  if (holder.size() > 1) holder.pop_back();
  return Shown(wall_dir, holder);
}

}  // namespace

std::string TrustRefusal(const std::vector<PathStep>& steps, const Trust& trust,
                         const std::string& wall_dir, const IdNames& names) {
  for (size_t i = 0; i < steps.size(); ++i) {
    const PathStep& step = steps[i];
    if (trust.kind == Trust::kRoot) {
      const FileInfo& directory = step.directory;
      std::string why;
      if (directory.kind == FileInfo::Kind::kMissing) {
        why = "is not there";
      } else if (directory.owner != 0) {
        why = "is owned by " + Escaped(names.user(directory.owner));
      } else if (directory.mode & 002) {
        why = "may be written by every user";
      } else if (directory.mode & 020) {
        // Group 0 gets no exception: a directory of root's with mode 0775 is refused too.
        why = "may be written by the group " + Escaped(names.group(directory.group));
      } else {
        continue;
      }
      // USER stands in when there is no owner to suggest: the directory is missing, or root owns
      // it and its mode is the reason.
      std::string user = directory.kind != FileInfo::Kind::kMissing && directory.owner != 0
                             ? Escaped(names.user(directory.owner))
                             : "USER";
      return HolderShown(wall_dir, step.path) + " " + why +
             ": root does not act in a directory another user controls; give --user " + user +
             " to act as that user";
    }
    // Step 0 is the wall's own name, reached through no link, so another user's file there passes.
    // A target that is not there yet has no owner to judge.
    if (i > 0 && step.info.kind != FileInfo::Kind::kMissing && step.info.owner != trust.uid) {
      return Shown(wall_dir, steps[i - 1].path) + " is a link to " +
             Shown(wall_dir, step.path) + ", owned by " + Escaped(names.user(step.info.owner)) +
             " and not by " + Escaped(trust.name) + ": it is not followed";
    }
  }
  return "";
}

}  // namespace zorpy
