// The command line of zorpy-wall, the sysop's tool for the wall: one of the
// commands show, set, clear, log, history, delete, restore and ibol with
// its options, each option once, checked in full before anything is done,
// so that a bad argument changes nothing; or --help or --version alone.
#ifndef ZORPY_TOOL_WALL_TOOL_ARGS_H_
#define ZORPY_TOOL_WALL_TOOL_ARGS_H_

#include <string>
#include <string_view>
#include <vector>

#include "tool/ftn_address.h"

namespace zorpy {

inline constexpr char kWallToolUsage[] =
    "usage: zorpy-wall [-d WALL_DIR] [--user USER[:GROUP]] show [--plain]\n"
    "       zorpy-wall [-d WALL_DIR] [--user USER[:GROUP]] set --text TEXT"
    " [--author NAME | --anonymous] [--colour 1-15] [--centre]\n"
    "       zorpy-wall [-d WALL_DIR] [--user USER[:GROUP]] clear\n"
    "       zorpy-wall [-d WALL_DIR] [--user USER[:GROUP]] log [-n N]\n"
    "       zorpy-wall [-d WALL_DIR] [--user USER[:GROUP]] history [--last N] [--json]\n"
    "       zorpy-wall [-d WALL_DIR] [--user USER[:GROUP]] delete ID\n"
    "       zorpy-wall [-d WALL_DIR] [--user USER[:GROUP]] restore ID\n"
    "       zorpy-wall [-d WALL_DIR] [--user USER[:GROUP]] ibol --area DIR"
    " --address ZONE:NET/NODE[.POINT] --origin TEXT --board NAME\n";

// What --help prints: the usage, what the tool does and its two options.
std::string WallToolHelp();

// The author of a set one-liner when neither --author nor --anonymous is given.
inline constexpr char kSysopAuthor[] = "Sysop";

struct WallToolCommand {
  enum Kind { kShow, kSet, kClear, kLog, kHistory, kDelete, kRestore, kIbol, kHelp, kVersion };
  Kind kind = kShow;
  std::string wall_dir = ".";
  // The user (and group) to act as, switched to before anything is done;
  // empty: the user the tool runs as.
  std::string user;
  bool plain = false;  // show: no colours even on a terminal
  // set: the one-liner as the door's composer would take it.
  std::string text;
  std::string author = kSysopAuthor;
  bool anonymous = false;
  int colour = 0;  // 1 to 15; 0 is the composer's default, an empty entry
  bool centred = false;
  int lines = 20;  // log: how many of the last lines
  int last = 0;       // history: how many of the newest records; 0 all
  bool json = false;  // history: as JSON
  std::string id;     // delete, restore: a record's id or its first digits, lower case
  // ibol: the echo area's directory, the board's address, its origin line's
  // text and its name as other boards show it.
  std::string area;
  FtnAddress address;
  std::string origin;
  std::string board;
};

// `text` with each byte but printable ASCII, and the backslash, as \xHH:
// what a message may show of an argument or a path, so that it stays one
// line and puts no codes on the sysop's terminal.
std::string Escaped(std::string_view text);

// Fills `command` from the arguments after the program's name; false with a
// one-line `error` when they are not a valid command. --color and --center
// are --colour and --centre.
bool ParseWallToolArgs(const std::vector<std::string>& args, WallToolCommand* command,
                       std::string* error);

}  // namespace zorpy

#endif  // ZORPY_TOOL_WALL_TOOL_ARGS_H_
