/*
 * Keeps file colours in a small ring searched in order; Find and Record share one key test, and
 * both pass over whatever is not a regular file.
 */
#include "io/display/settled_colours.h"

namespace zorpy {

bool SettledColours::Matches(const Entry& entry, const FileInfo& info, ColourState before) {
  // A place not yet filled has size -1 and so matches nothing.
  return entry.size >= 0 && entry.device == info.device && entry.inode == info.inode &&
         entry.size == info.size && entry.modified_ns == info.modified_ns &&
         entry.before == before;
}

std::optional<ColourState> SettledColours::Find(const FileInfo& info, ColourState before) const {
  if (info.kind != FileInfo::Kind::kRegular) return std::nullopt;
  for (const Entry& entry : entries_)
    if (Matches(entry, info, before)) return entry.after;
  return std::nullopt;
}

void SettledColours::Record(const FileInfo& info, ColourState before, ColourState after) {
  if (info.kind != FileInfo::Kind::kRegular) return;
  for (Entry& entry : entries_) {
    if (Matches(entry, info, before)) {
      // Overwriting in place keeps each key to one entry.
      entry.after = after;
      return;
    }
  }
  entries_[next_] = Entry{info.device, info.inode, info.size, info.modified_ns, before, after};
  // After place 7 comes place 0.
  next_ = (next_ + 1) % entries_.size();
}

}  // namespace zorpy
