// The wall directory as a trust boundary, on the real binaries: the wall
// belongs to the board's user, who may write whatever it holds (a pending
// list, links, a lock file that is a link), and neither a door's start and
// save nor root's zorpy-wall may be steered by it to any file but the
// wall's own. Run as root, with the wall and the doors as user 65534.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "testing/test_caller.h"
#include "testing/test_door_process.h"
#include "testing/test_temp_dir.h"
#include "wall/one_liner_files.h"

namespace zorpy {
namespace {

namespace fs = std::filesystem;

constexpr uid_t kNobody = 65534;
const std::string kTemp = ".ZORPY1.ANS.0123456789abcdef.tmp";
const std::string kHead = "zorpy pending list 1\n";
const Writing kEarlier{"9", "The one before", false, false};

// Where a user may be: every directory above `path` lets others through.
bool Reachable(const std::string& path) {
  for (fs::path at = fs::path(path).parent_path(); at != at.root_path(); at = at.parent_path()) {
    struct stat st;
    if (stat(at.c_str(), &st) != 0 || !(st.st_mode & S_IXOTH)) return false;
  }
  return true;
}

// A board's files under one directory: wall/, the board user's (65534),
// with the one-liner and the log; node/ and node2/, its node directories,
// node/ reaching the wall by links; outside/, root's, with a root-only
// file; and the door's binary where that user may run it.
class Board {
 public:
  Board() {
    fs::permissions(base_.path(), fs::perms(0755));
    for (const char* sub : {"wall", "node", "node2", "outside", "bin"}) {
      fs::create_directory(Path(sub));
      fs::permissions(Path(sub), fs::perms(0755));
    }
    for (const char* sub : {"wall", "node", "node2"}) Own(sub);
    fs::copy_file(ZORPY_BINARY, Path("bin/zorpy"));
    fs::permissions(Path("bin/zorpy"), fs::perms(0755));
    OneLinerEntry entry = EntryFor(kEarlier);
    Make("wall/ZORPY1.DAT", DatFileBytes(entry));
    Make("wall/ZORPY1.ANS", AnsFileBytes(entry));
    Make("wall/ZORPY1.ASC", AscFileBytes(entry));
    Make("wall/ZORPY1.LOG", "the wall's log\r\n");
    Make("wall/ZORPY1.LCK", "");
    for (const char* name : {"ZORPY1.DAT", "ZORPY1.ANS", "ZORPY1.ASC", "ZORPY1.LOG"})
      fs::create_symlink(std::string("../wall/") + name, Path("node/") + name);
    Make("node/DORINFO1.DEF", DropFile());
    Make("node2/DORINFO1.DEF", "another node's drop file\r\n");
    base_.Write("outside/SECRET", "root only\n");
    fs::permissions(Path("outside/SECRET"), fs::perms(0600));
  }

  std::string Path(const std::string& name) const { return base_.path() + "/" + name; }
  void Own(const std::string& name) const {
    ASSERT_EQ(lchown(Path(name).c_str(), kNobody, kNobody), 0) << name;
  }
  // A file of the board's user.
  void Make(const std::string& name, const std::string& bytes) const {
    base_.Write(name, bytes);
    Own(name);
  }
  std::string Read(const std::string& name) const { return base_.Read(name); }

  // Everything under the board's directory but the wall's own files (and
  // temporary files of theirs, which a save may clear): each entry's kind,
  // owner, mode and bytes or link target.
  std::map<std::string, std::string> Outside() const {
    std::map<std::string, std::string> seen;
    for (auto it = fs::recursive_directory_iterator(base_.path());
         it != fs::recursive_directory_iterator(); ++it) {
      std::string name = it->path().lexically_relative(base_.path()).string();
      std::string leaf = it->path().filename().string();
      if (name.starts_with("wall/") &&
          (leaf.starts_with("ZORPY1.") || (leaf.starts_with(".ZORPY1.") && it->is_regular_file()))) {
        it.disable_recursion_pending();
        continue;
      }
      struct stat st;
      lstat(it->path().c_str(), &st);
      std::string what = std::to_string(st.st_mode) + ":" + std::to_string(st.st_uid);
      if (S_ISLNK(st.st_mode)) what += ">" + fs::read_symlink(it->path()).string();
      if (S_ISREG(st.st_mode)) what += "=" + base_.Read(name);
      seen[name] = what;
    }
    return seen;
  }
  bool WallIs(const Writing& writing, const std::string& author = "Jane Doe") const {
    OneLinerEntry entry = EntryFor(writing, author);
    return Read("wall/ZORPY1.DAT") == DatFileBytes(entry) &&
           Read("wall/ZORPY1.ANS") == AnsFileBytes(entry) &&
           Read("wall/ZORPY1.ASC") == AscFileBytes(entry);
  }
  // A door that the board's user runs in node/, for a caller who quits.
  void VisitAndQuit(int code = 0) const {
    DoorOptions options;
    options.user = kNobody;
    options.group = kNobody;
    DoorProcess door(Path("bin/zorpy"), Path("node"), {}, options);
    Caller caller(door);
    EXPECT_TRUE(caller.ArriveWithAnsi() && caller.Quit()) << caller.failure();
    EXPECT_EQ(door.WaitForExit(kPromptTimeoutMs), code) << door.Ending();
  }
  // zorpy-wall as root on the wall; its exit code, what it said in *said.
  int Tool(const std::vector<std::string>& args, std::string* said = nullptr) const {
    DoorOptions options;
    options.keep_errors = true;
    std::vector<std::string> words = {"-d", Path("wall")};
    words.insert(words.end(), args.begin(), args.end());
    DoorProcess tool(ZORPY_WALL_BINARY, base_.path(), words, options);
    std::optional<int> code = tool.WaitForExit(kPromptTimeoutMs);
    if (said) *said = tool.received() + tool.errors();
    return code.value_or(-1);
  }

  TempDir base_;
};

// The state of a file as a list would have it, from the file itself.
std::string StateOf(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return "none";
  return std::to_string(st.st_dev) + "," + std::to_string(st.st_ino) + "," +
         std::to_string(st.st_size) + "," +
         std::to_string(int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec);
}

const std::string kNul(1, '\0');

// Each hostile list, made in the wall by its user, given the test (to lay
// out what the list needs). None may touch anything: the door's start and
// root's set leave every file outside the wall's three as it was.
struct HostileList {
  const char* what;
  std::function<std::string(Board&)> make;
};
const HostileList kHostileLists[] = {
    {"an absolute path",
     [](Board& t) { return kHead + "remove " + t.Path("node2/DORINFO1.DEF") + " none\nend\n"; }},
    {"a path up and out",
     [](Board&) { return kHead + "remove ../node2/DORINFO1.DEF none\nend\n"; }},
    {"a name through a linked directory",
     [](Board& t) {
       fs::create_directory_symlink("../node2", t.Path("wall/away"));
       t.Own("wall/away");
       return kHead + "remove away/DORINFO1.DEF none\nend\n";
     }},
    {"a temporary file that is a link",
     [](Board& t) {
       fs::create_symlink("../node2/DORINFO1.DEF", t.Path("wall/" + kTemp));
       t.Own("wall/" + kTemp);
       return kHead + "rename " + kTemp + " " + StateOf(t.Path("wall/" + kTemp)) +
              " ZORPY1.ANS " + StateOf(t.Path("wall/ZORPY1.ANS")) + "\nend\n";
     }},
    {"a temporary file that is a directory",
     [](Board& t) {
       fs::create_directory(t.Path("wall/" + kTemp));
       t.Make("wall/" + kTemp + "/TREE", "a tree");
       return kHead + "rename " + kTemp + " " + StateOf(t.Path("wall/" + kTemp)) +
              " ZORPY1.ANS " + StateOf(t.Path("wall/ZORPY1.ANS")) + "\nend\n";
     }},
    {"another node's file",
     [](Board& t) {
       return kHead + "rename " + kTemp + " 1,2,3,4 " + t.Path("node2/DORINFO1.DEF") +
              " none\nend\n";
     }},
    {"a removal of the log", [](Board& t) {
       return kHead + "remove ZORPY1.LOG " + StateOf(t.Path("wall/ZORPY1.LOG")) + "\nend\n";
     }},
    {"an append to the log",
     [](Board& t) {
       return kHead + "append ZORPY1.LOG " + StateOf(t.Path("wall/ZORPY1.LOG")) + " " +
              "61206c696e65206f662074686520617474616365b26572730d0a" + "\nend\n";
     }},
    {"the old list's removal of the log",
     [](Board&) { return "-" + kNul + "+ZORPY1.LOG" + kNul + "end"; }},
    {"the old list's rename onto another node's file",
     [](Board& t) {
       t.Make("wall/EVIL", "the attacker's bytes");
       return "+EVIL" + kNul + "=" + t.Path("node2/DORINFO1.DEF") + kNul + "end";
     }},
    {"a list older than the files",
     [](Board& t) {
       // Its temporary file and its target as they were before a later save
       // replaced the target.
       t.Make("wall/" + kTemp, AnsFileBytes(EntryFor({"", "An old save", false, false})));
       std::string older = StateOf(t.Path("wall/ZORPY1.ANS"));
       std::string later = t.Read("wall/ZORPY1.ANS");
       fs::remove(t.Path("wall/ZORPY1.ANS"));
       t.Make("wall/ZORPY1.ANS", later);
       return kHead + "rename " + kTemp + " " + StateOf(t.Path("wall/" + kTemp)) +
              " ZORPY1.ANS " + older + "\nend\n";
     }},
};

// Why a test cannot run here, or empty.
std::string SkipReason() {
  if (geteuid() != 0) return "needs root to run as root on another user's wall";
  TempDir probe;
  if (!Reachable(probe.path())) return probe.path() + " is closed to other users";
  return "";
}

class WallTrustTest : public testing::Test, public Board {
 public:
  void SetUp() override {
    if (std::string why = SkipReason(); !why.empty()) GTEST_SKIP() << why;
  }
};

// Who meets the list: a door's start, root's set, root's set as the user.
enum class MetBy { kDoor, kRoot, kRootAsUser };

class WallTrustListTest : public testing::TestWithParam<MetBy> {};

TEST_P(WallTrustListTest, AHostileListTouchesNothing) {
  if (std::string why = SkipReason(); !why.empty()) GTEST_SKIP() << why;
  // A board for each list, all laid out first; the doors' visits then run
  // side by side, each caller on a thread of its own.
  std::vector<std::unique_ptr<Board>> boards;
  std::vector<std::map<std::string, std::string>> before;
  for (const HostileList& list : kHostileLists) {
    Board& board = *boards.emplace_back(std::make_unique<Board>());
    board.Make("wall/ZORPY1.LCK", list.make(board));
    before.push_back(board.Outside());
  }
  if (GetParam() == MetBy::kDoor) {
    std::vector<std::thread> visits;
    for (size_t i = 0; i < boards.size(); ++i) {
      visits.emplace_back([&, i] {
        SCOPED_TRACE(kHostileLists[i].what);
        boards[i]->VisitAndQuit();
      });
    }
    for (std::thread& visit : visits) visit.join();
  }
  for (size_t i = 0; i < boards.size(); ++i) {
    SCOPED_TRACE(kHostileLists[i].what);
    const Board& board = *boards[i];
    std::string said;
    switch (GetParam()) {
      case MetBy::kDoor:
        EXPECT_TRUE(board.WallIs(kEarlier));
        EXPECT_TRUE(board.Read("wall/ZORPY1.LOG").starts_with("the wall's log\r\n"));
        break;
      case MetBy::kRoot:
        // Root on the board user's wall does nothing at all without --user.
        EXPECT_EQ(board.Tool({"set", "--text", "Root's line"}, &said), 1);
        EXPECT_NE(said.find("is owned by nobody"), std::string::npos) << said;
        EXPECT_NE(said.find("--user nobody"), std::string::npos) << said;
        EXPECT_TRUE(board.WallIs(kEarlier));
        EXPECT_NE(board.Read("wall/ZORPY1.LCK"), "") << "not even read";
        break;
      case MetBy::kRootAsUser: {
        EXPECT_EQ(board.Tool({"--user", "nobody", "set", "--text", "Root's line"}, &said), 0)
            << said;
        EXPECT_TRUE(board.WallIs({"", "Root's line", false, false}, "Sysop"));
        struct stat st;
        ASSERT_EQ(stat(board.Path("wall/ZORPY1.DAT").c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, kNobody) << "written as the wall's user";
        break;
      }
    }
    if (GetParam() != MetBy::kRoot) {
      EXPECT_EQ(board.Read("wall/ZORPY1.LCK"), "") << "cleared";
    }
    EXPECT_EQ(board.Outside(), before[i]);
    EXPECT_EQ(board.Read("node2/DORINFO1.DEF"), "another node's drop file\r\n");
    EXPECT_EQ(board.Read("outside/SECRET"), "root only\n");
  }
}

INSTANTIATE_TEST_SUITE_P(Met, WallTrustListTest,
                         testing::Values(MetBy::kDoor, MetBy::kRoot, MetBy::kRootAsUser),
                         [](const testing::TestParamInfo<MetBy>& met) {
                           return std::string(met.param == MetBy::kDoor   ? "AtADoorsStart"
                                              : met.param == MetBy::kRoot ? "ByRootsSet"
                                                                           : "ByRootsSetAsTheUser");
                         });

// A lock file that is a link, to a root-only file or to none yet, neither
// truncates nor makes anything where it points: the door's save fails with
// 5 and keeps the wall, and so does root's clear as the wall's user.
TEST_F(WallTrustTest, ALinkedLockFileTruncatesAndMakesNothing) {
  const struct {
    const char* what;
    std::string target;  // from wall/
  } cases[] = {{"to a root-only file", "../outside/SECRET"},
               {"dangling, into another node's directory", "../node2/NEW"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(Path("wall/ZORPY1.LCK"));
    fs::create_symlink(c.target, Path("wall/ZORPY1.LCK"));
    Own("wall/ZORPY1.LCK");
    std::map<std::string, std::string> before = Outside();
    {
      DoorOptions options;
      options.user = kNobody;
      options.group = kNobody;
      options.keep_errors = true;
      DoorProcess door(Path("bin/zorpy"), Path("node"), {}, options);
      Caller caller(door);
      EXPECT_TRUE(caller.ArriveWithAnsi() && caller.Write({"12", "Never saved", false, false}))
          << caller.failure();
      EXPECT_EQ(door.WaitForExit(kPromptTimeoutMs), 5) << door.Ending();
      EXPECT_EQ(door.errors(), "* Error 5 opening ZORPY1.LCK: a symbolic link, which is never "
                               "followed there - Program Aborted!\n");
    }
    EXPECT_TRUE(WallIs(kEarlier));
    std::string said;
    EXPECT_EQ(Tool({"clear"}, &said), 1) << said;
    EXPECT_EQ(Tool({"--user", "nobody", "clear"}, &said), 5) << said;
    EXPECT_NE(said.find("* Error 5 opening ZORPY1.LCK"), std::string::npos) << said;
    EXPECT_TRUE(WallIs(kEarlier));
    EXPECT_EQ(Outside(), before);
    EXPECT_EQ(Read("outside/SECRET"), "root only\n");
    EXPECT_FALSE(fs::exists(Path("node2/NEW")));
  }
}

// The wall's files linked to a root-only file: root's set and clear refuse
// outright, and as the wall's user they follow no link to another's file.
TEST_F(WallTrustTest, RootsSetAndClearNeverWriteThroughTheUsersLinks) {
  for (const char* name : {"ZORPY1.DAT", "ZORPY1.LOG"}) {
    SCOPED_TRACE(name);
    std::string kept = Read(std::string("wall/") + name);
    fs::remove(Path(std::string("wall/") + name));
    fs::create_symlink("../outside/SECRET", Path(std::string("wall/") + name));
    Own(std::string("wall/") + name);
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"set", "--text", "Root's line"}, {"clear"}}) {
      SCOPED_TRACE(command[0]);
      std::string said;
      EXPECT_EQ(Tool(command, &said), 1);
      EXPECT_EQ(said, "zorpy-wall: " + Path("wall") +
                          " is owned by nobody: root does not act in a directory another user "
                          "controls; give --user nobody to act as that user\n");
      std::vector<std::string> as_user = {"--user", "nobody"};
      as_user.insert(as_user.end(), command.begin(), command.end());
      EXPECT_EQ(Tool(as_user, &said), 1);
      EXPECT_EQ(said, "zorpy-wall: " + Path("wall/") + name + " is a link to " + Path("wall/") +
                          "../outside/SECRET, owned by root and not by nobody: it is not "
                          "followed\n");
      struct stat st;
      ASSERT_EQ(stat(Path("outside/SECRET").c_str(), &st), 0);
      EXPECT_EQ(st.st_uid, 0u);
      EXPECT_EQ(st.st_mode & 07777, 0600u);
      EXPECT_EQ(Read("outside/SECRET"), "root only\n");
    }
    fs::remove(Path(std::string("wall/") + name));
    Make(std::string("wall/") + name, kept);
  }
  // The wall as it should be: the user's own, and root acts as that user.
  std::string said;
  EXPECT_EQ(Tool({"--user", "nobody", "set", "--text", "Root's line"}, &said), 0) << said;
  EXPECT_TRUE(WallIs({"", "Root's line", false, false}, "Sysop"));
  EXPECT_EQ(Tool({"--user", "nobody", "clear"}, &said), 0) << said;
  EXPECT_FALSE(fs::exists(Path("wall/ZORPY1.DAT")));
  EXPECT_EQ(Tool({"--user", "no-such-user", "clear"}, &said), 1);
  EXPECT_EQ(said, "zorpy-wall: no user \"no-such-user\"\n");
}

}  // namespace
}  // namespace zorpy

namespace zorpy {
namespace {

// Root's ibol writes its posts into the echo area, so an area another user
// controls is refused as their wall is, before anything is read or written.
TEST(WallTrustAreaTest, RootsIbolRefusesAnAreaAnotherUserControls) {
  Board board;
  for (const char* sub : {"rootwall", "area"}) {
    fs::create_directory(board.Path(sub));
    fs::permissions(board.Path(sub), fs::perms(0755));
  }
  board.Own("area");
  DoorOptions options;
  options.keep_errors = true;
  DoorProcess tool(ZORPY_WALL_BINARY, board.base_.path(),
                   {"-d", board.Path("rootwall"), "ibol", "--area", board.Path("area"),
                    "--address", "21:1/100", "--origin", "Board A", "--board", "Board A"},
                   options);
  EXPECT_EQ(tool.WaitForExit(kPromptTimeoutMs), 1);
  EXPECT_EQ(tool.errors(), "zorpy-wall: " + board.Path("area") +
                               " is owned by nobody: root does not act in a directory another "
                               "user controls; give --user nobody to act as that user\n");
  EXPECT_TRUE(fs::is_empty(board.Path("area")));
  EXPECT_TRUE(fs::is_empty(board.Path("rootwall")));
}

}  // namespace
}  // namespace zorpy
