// zorpy-node WALL_DIR DROP_FILE
//
// Starts the door for one caller as a board with one directory per node
// needs it: the drop file's directory becomes the node directory, its
// one-liner files are made links to the one shared wall in WALL_DIR, the
// board's drop file becomes the DORINFO1.DEF the door reads, and the door
// `zorpy`, found beside the launcher, runs there in the launcher's place.
//
// Everything is checked before anything is changed, and nothing but the
// launcher's own links and its own ZORPY1.DEF is ever replaced. Exit status:
// 2 for wrong arguments; 1 when the node directory cannot be made ready (or
// another door runs in it) or the door cannot be started; 0, as the door's
// for a missing drop file, when the drop file is not one it can stand
// behind; otherwise the door's own. Under a board standard error is the
// caller's screen, so every failure also goes to the system log, with the
// node directory (the starting one until that is known).
#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "host/files.h"
#include "host/launch_system.h"
#include "host/node_directory.h"
#include "host/posix_system_log.h"
#include "launcher/arguments.h"
#include "launcher/board_drop_file.h"
#include "launcher/wall_links.h"

namespace zorpy {
namespace {

// The drop file the launcher writes from a DOOR.SYS or DOOR32.SYS, in the
// node directory; DORINFO1.DEF is made a link to it. Both names are its own.
constexpr char kWrittenDropFile[] = "ZORPY1.DEF";
constexpr char kDoorsDropFile[] = "DORINFO1.DEF";

constexpr int kWrongArguments = 2;
constexpr int kNotReady = 1;
constexpr int kBadDropFile = 0;  // as the door's exit for a missing drop file

// Why the launcher stops: the line it says and logs, and its exit code.
struct Stop {
  int code;
  std::string line;
  bool usage_alone = false;  // the line is the usage, said as it is
};

Stop WrongArguments(const std::string& what) {
  if (what.empty()) return {kWrongArguments, std::string(kLauncherUsage), true};
  return {kWrongArguments, what + "; " + std::string(kLauncherUsage)};
}

Stop NotReady(const std::string& what, int error = 0) {
  return {kNotReady, error ? what + ": " + ErrorText(error) : what};
}

// A line for the system log alone, about a visit that goes on.
void Note(const std::string& line) { PosixSystemLog("zorpy-node").Failure(line); }

void Report(const Stop& stop) {
  std::string said = stop.usage_alone ? stop.line : "zorpy-node: " + stop.line;
  said += '\n';
  std::fwrite(said.data(), 1, said.size(), stderr);
  std::fflush(stderr);
  // Made now, so it names the working directory: the node directory once
  // the launcher is in it, the one it was started in before.
  PosixSystemLog("zorpy-node").Failure(stop.line);
}

std::string Directory(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Readies the node directory and starts the door there; returns only when
// it cannot, by the Stop it throws.
[[noreturn]] void Launch(const LauncherArguments& arguments, const char* program) {
  const std::string& drop = arguments.drop;
  if (KindOf(arguments.wall) != PathKind::kDirectory)
    throw WrongArguments("no wall directory " + arguments.wall);
  PathKind drop_kind = KindOf(drop);
  if (drop_kind == PathKind::kMissing || drop_kind == PathKind::kDirectory)
    throw WrongArguments("no drop file " + drop);

  std::string wall;
  if (RealPath(arguments.wall, &wall) != 0)
    throw NotReady("cannot enter the wall directory " + arguments.wall);
  std::string node;
  if (RealPath(Directory(drop), &node) != 0 || KindOf(node) != PathKind::kDirectory)
    throw NotReady("cannot enter the node directory of " + drop);
  // From here on the system log names the node directory.
  if (EnterDirectory(node) != 0) throw NotReady("cannot enter the node directory of " + drop);
  std::string here;
  if (int error = OwnDirectory(&here))
    throw NotReady(std::string("cannot find the directory of ") + program, error);
  std::string door = here + "/zorpy";
  if (!IsExecutableFile(door)) throw NotReady("no door beside the launcher: " + door);
  NodeDirectory directory;
  if (int error = directory.Open("."))
    throw NotReady("cannot open the node directory " + node, error);

  // One door at a time in a node directory: the lock, held by the door for
  // its whole visit through the descriptor it inherits.
  if (int error = directory.Lock()) {
    if (error == EWOULDBLOCK)
      throw NotReady("a door is already running in the node directory " + node);
    throw NotReady("cannot lock the node directory " + node, error);
  }

  // Everything is checked before anything is changed. In the wall directory
  // itself the files are the wall's already.
  const bool in_wall = node == wall;
  const std::string drop_name(NamePart(drop));
  auto check_free = [&](const std::string& name) {
    if (directory.OwnEntry(name))
      throw NotReady(node + "/" + name +
                     " is a file of the node's own, not a link to the wall: move it away");
  };
  if (!in_wall)
    for (const std::string& name : kWallFileNames) check_free(name);
  if (drop_name != kDoorsDropFile) check_free(kDoorsDropFile);
  std::vector<WallEntry> wall_entries;
  if (!in_wall) {
    std::vector<NamedEntry> entries;
    if (int error = ListDirectory(wall, &entries))
      throw NotReady("cannot read the wall directory " + wall, error);
    for (NamedEntry& entry : entries)
      wall_entries.push_back({std::move(entry.name), entry.resolves});
  }

  // The board's drop file, whole, in a form the door can take.
  SmallFile file;
  if (int error = ReadSmallFile(node + "/" + drop_name, kMostDropFileBytes, &file))
    throw NotReady("cannot read the drop file " + drop, error);
  if (file.trouble == SmallFile::Trouble::kNotRegular)
    throw Stop{kBadDropFile, drop + " is not a regular file"};
  if (file.trouble == SmallFile::Trouble::kTooLarge)
    throw Stop{kBadDropFile, drop + " is " + std::to_string(file.size) +
                                 " bytes, more than a drop file's " +
                                 std::to_string(kMostDropFileBytes / 1024) + " KB"};
  DropReading reading = ReadBoardDropFile(drop_name, file.bytes);
  if (!reading.call) throw Stop{kBadDropFile, drop + ": " + reading.error};
  const DropCall& call = *reading.call;

  // A socket handed by number becomes the door's line, if it is one.
  bool hand_over = false;
  if (call.socket_handle) {
    long handle = *call.socket_handle;
    Handle kind = HandleKind(handle);
    hand_over = kind == Handle::kSocket;
    if (!hand_over) {
      std::string why = handle < 0 ? "with handle " + std::to_string(handle)
                        : kind == Handle::kNotOpen
                            ? "but handle " + std::to_string(handle) + " is not open"
                            : "but handle " + std::to_string(handle) + " is not a socket";
      Note(drop + ": comm type 2 " + why + ": the caller's line is standard input and output");
    }
  }

  auto make_link = [&](const std::string& name, const std::string& target) {
    if (int error = directory.MakeLink(name, target))
      throw NotReady("cannot make the link " + node + "/" + name, error);
  };
  if (!in_wall) {
    for (const std::string& name : kWallFileNames)
      make_link(name, wall + "/" + WallFileFor(name, wall_entries));
    // A menu of the node's own stays, and the door shows it in place of the wall's.
    for (const std::string& menu : WallMenus(wall_entries))
      if (!directory.OwnEntry(menu)) make_link(menu, wall + "/" + menu);
  }
  if (call.format != DropFormat::kDorinfo) {
    if (int error = directory.WriteFile(kWrittenDropFile, DorinfoBytes(call.dorinfo), 0600))
      throw NotReady("cannot write " + node + "/" + kWrittenDropFile, error);
    make_link(kDoorsDropFile, kWrittenDropFile);
  } else if (drop_name != kDoorsDropFile) {
    make_link(kDoorsDropFile, drop_name);
  }

  if (hand_over) {
    if (int error = HandOverSocket(static_cast<int>(*call.socket_handle), directory.fd()))
      throw NotReady(
          "cannot make handle " + std::to_string(*call.socket_handle) + " the door's line", error);
  }
  int error = RunInstead(door);
  throw NotReady("cannot start the door " + door, error);
}

}  // namespace
}  // namespace zorpy

int main(int argc, char** argv) {
  using namespace zorpy;
  LauncherArguments arguments =
      ParseLauncherArguments(std::vector<std::string>(argv + 1, argv + argc));
  switch (arguments.action) {
    case LauncherArguments::Action::kHelp:
      std::fputs(LauncherHelp().c_str(), stdout);
      return std::fflush(stdout) == 0 ? 0 : 1;
    case LauncherArguments::Action::kVersion:
      std::fputs("zorpy-node " ZORPY_VERSION "\n", stdout);
      return std::fflush(stdout) == 0 ? 0 : 1;
    case LauncherArguments::Action::kWrong:
      Report(WrongArguments(""));
      return kWrongArguments;
    case LauncherArguments::Action::kRun:
      break;
  }
  try {
    Launch(arguments, argc > 0 ? argv[0] : "zorpy-node");
  } catch (const Stop& stop) {
    Report(stop);
    return stop.code;
  }
}
