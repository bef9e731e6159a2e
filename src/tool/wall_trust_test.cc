/*
 * Feeds TrustRefusal hand-built steps and compares the whole message, so neither real files nor
 * the machine's accounts matter. Directory builds the half of a step that root is judged by, Entry
 * the half that a named user is judged by, and kNames turns ids into predictable names. Each test
 * runs one table of cases under one Trust, with /srv/wall as the wall directory; an empty refusal
 * means the tool may act.
 */
#include "tool/wall_trust.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zorpy {
namespace {

FileInfo Directory(uint32_t owner, uint32_t group, uint32_t mode) {
  FileInfo info;
  info.kind = FileInfo::Kind::kDirectory;
  info.owner = owner, info.group = group, info.mode = mode;
  return info;
}

// Group and mode keep FileInfo's defaults, since TrustRefusal reads only the kind and owner of an
// entry.
FileInfo Entry(FileInfo::Kind kind, uint32_t owner) {
  FileInfo info;
  info.kind = kind;
  info.owner = owner;
  return info;
}

// Id 0 becomes root and 1000 becomes user1000, so a message shows which id it was built from.
const IdNames kNames{[](uint32_t uid) { return uid == 0 ? std::string("root") : "user" + std::to_string(uid); },
                     [](uint32_t gid) { return "group" + std::to_string(gid); }};

TEST(TrustRefusalTest, RootActsOnlyWhereRootAloneMayWrite) {
  const Trust root;
  // Belongs to 1000 even in the cases that pass: root is judged by the directory alone.
  const FileInfo file = Entry(FileInfo::Kind::kRegular, 1000);
  // In the linked case the first directory passes and the second fails, so the check has to go on
  // past step 0. The refusal shows /srv/wall/../bbs with its ".." left in.
  const struct {
    const char* what;
    std::vector<PathStep> steps;
    std::string refusal;
  } cases[] = {
      {"root's own wall", {{"ZORPY1.DAT", file, Directory(0, 0, 0755)}}, ""},
      {"another user's files in it", {{"ZORPY1.DAT", file, Directory(0, 0, 0700)}}, ""},
      {"a wall another user owns",
       {{"ZORPY1.DAT", file, Directory(1000, 1000, 0755)}},
       "/srv/wall is owned by user1000: root does not act in a directory another user "
       "controls; give --user user1000 to act as that user"},
      {"a wall its group may write",
       {{"ZORPY1.DAT", file, Directory(0, 50, 0775)}},
       "/srv/wall may be written by the group group50: root does not act in a directory another "
       "user controls; give --user USER to act as that user"},
      {"a wall every user may write",
       {{"ZORPY1.DAT", file, Directory(0, 0, 01777)}},
       "/srv/wall may be written by every user: root does not act in a directory another user "
       "controls; give --user USER to act as that user"},
      {"root's wall linked into another's directory",
       {{"ZORPY1.DAT", Entry(FileInfo::Kind::kLink, 0), Directory(0, 0, 0755)},
        {"../bbs/ZORPY1.DAT", file, Directory(1000, 1000, 0755)}},
       "/srv/wall/../bbs is owned by user1000: root does not act in a directory another user "
       "controls; give --user user1000 to act as that user"},
      {"a link into a directory that is not there",
       {{"ZORPY1.DAT", Entry(FileInfo::Kind::kLink, 0), Directory(0, 0, 0755)},
        {"/gone/ZORPY1.DAT", FileInfo{}, FileInfo{}}},
       "/gone is not there: root does not act in a directory another user controls; give --user "
       "USER to act as that user"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(TrustRefusal(c.steps, root, "/srv/wall", kNames), c.refusal);
  }
}

TEST(TrustRefusalTest, AsAUserALinkIsFollowedOnlyToAFileOfTheirs) {
  // The name differs from user1000, which kNames would give, so "not by bbs" shows that the
  // message takes it from Trust.
  const Trust bbs{Trust::kUser, 1000, "bbs"};
  // Group-writable, which would make root refuse; for a user the directory's mode plays no part.
  const FileInfo wall = Directory(1000, 1000, 0775);
  const FileInfo link = Entry(FileInfo::Kind::kLink, 1000);
  // The last case ends at a file the user owns, yet the link in between belongs to 7 and is enough
  // to refuse. Its name holds a line feed and an escape, which must come out as \x0a and \x1b to
  // keep the message on one line.
  const struct {
    const char* what;
    std::vector<PathStep> steps;
    std::string refusal;
  } cases[] = {
      {"no link, another's file", {{"ZORPY1.LOG", Entry(FileInfo::Kind::kRegular, 0), wall}}, ""},
      {"a link to their file",
       {{"ZORPY1.DAT", link, wall}, {"real/ZORPY1.DAT", Entry(FileInfo::Kind::kRegular, 1000), wall}},
       ""},
      {"a link to where nothing is yet",
       {{"ZORPY1.DAT", link, wall}, {"new/ZORPY1.DAT", FileInfo{}, wall}}, ""},
      {"a link to root's file",
       {{"ZORPY1.DAT", link, wall}, {"/etc/shadow", Entry(FileInfo::Kind::kRegular, 0), wall}},
       "/srv/wall/ZORPY1.DAT is a link to /etc/shadow, owned by root and not by bbs: it is not "
       "followed"},
      {"a link to a link of another's",
       {{"ZORPY1.DAT", link, wall},
        {"x\n\x1b[2J", Entry(FileInfo::Kind::kLink, 7), wall},
        {"ZORPY1.DAT", Entry(FileInfo::Kind::kRegular, 1000), wall}},
       "/srv/wall/ZORPY1.DAT is a link to /srv/wall/x\\x0a\\x1b[2J, owned by user7 and not by bbs: "
       "it is not followed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(TrustRefusal(c.steps, bbs, "/srv/wall", kNames), c.refusal);
  }
}

}  // namespace
}  // namespace zorpy
