// Keeps the rooms apart: door/ calls wall/ and io/, wall/ calls io/, io/
// reaches the machine only through the host interfaces, and only host/ (and
// main.cc) include the operating system's headers. tool/, the sysop's wall
// tool, calls door/, wall/ and io/, the host's code page and its listing of
// a directory (for the echo area); its main.cc,
// a program like main.cc, builds the real host. launcher/, zorpy-node, calls
// the host alone: its main.cc, a program too, makes the system calls through
// host/. Tests (foo_test.cc) and
// testing/, the doubles and the harness, are free; no room's code includes
// testing/, and no room holds a double. Inside a room no two units (a
// foo.h with its foo.cc) include each other, however far round: each unit
// stands on the ones it includes, never on what is built over it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace zorpy {
namespace {

namespace fs = std::filesystem;

// The interfaces, and the code page's table, which is plain data shared by
// the sysop's screen and the caller's UTF-8.
const std::set<std::string> kHostInterfaces = {
    "host/clock.h", "host/console_device.h", "host/cp437.h",       "host/env.h",
    "host/files.h", "host/input_wait.h",     "host/line.h",        "host/speaker.h",
    "host/system_log.h"};

const std::regex kSystemHeader(
    R"(<(unistd|fcntl|poll|termios|signal|dirent|pty|curses|term|ncurses)\.h>|<sys/)");

// A room's program: it builds the host and may include what it needs.
bool IsProgram(const std::string& room, const std::string& name) {
  return (room == "tool" || room == "launcher") && name == "main.cc";
}

bool IsTestCode(const std::string& name) { return name.ends_with("_test.cc"); }

// A double or a piece of the harness, by its name: these live in testing/.
bool IsTestingCode(const std::string& name) {
  return name.starts_with("fake_") || name.starts_with("faulty_") || name.starts_with("test_");
}

// What a room's code may include of the project's own headers; testing/ is
// none of them.
bool Allowed(const std::string& room, const std::string& header) {
  std::string top = header.substr(0, header.find('/'));
  if (top == room) return true;
  if (room == "host") return false;
  if (top == "host")
    return kHostInterfaces.count(header) > 0 ||
           (room == "tool" && (header == "host/cp437.h" || header == "host/directory.h"));
  if (room == "io" || room == "launcher") return false;
  if (room == "wall") return top == "io";
  if (room == "tool") return top == "io" || top == "wall" || top == "door";
  return top == "io" || top == "wall";  // door
}

const std::regex kInclude(R"(#include ([<"])([^>"]+)[>"])");

// The room's files, in its sub-folders too, as paths from src/.
std::vector<std::string> RoomFiles(const std::string& room) {
  std::vector<std::string> files;
  fs::path src = fs::path(ZORPY_SOURCE_DIR) / "src";
  for (const auto& entry : fs::recursive_directory_iterator(src / room)) {
    if (entry.is_regular_file()) files.push_back(fs::relative(entry.path(), src).string());
  }
  return files;
}

// The units of a room (a path from src/ without its extension) and the
// units of the same room each one's header and code include.
using UnitGraph = std::map<std::string, std::set<std::string>>;

UnitGraph RoomUnits(const std::string& room) {
  UnitGraph graph;
  for (const std::string& path : RoomFiles(room)) {
    if (IsTestCode(path)) continue;
    std::string unit = path.substr(0, path.rfind('.'));
    std::set<std::string>& includes = graph[unit];
    std::ifstream in(fs::path(ZORPY_SOURCE_DIR) / "src" / path);
    for (std::string line; std::getline(in, line);) {
      std::smatch m;
      if (!std::regex_search(line, m, kInclude) || m[1] != "\"") continue;
      std::string header = m[2];
      std::string included = header.substr(0, header.rfind('.'));
      if (header.starts_with(room + "/") && included != unit) includes.insert(included);
    }
  }
  return graph;
}

// A cycle among the units, as the units it runs through (the first again at
// its end); empty when there is none.
std::vector<std::string> FindCycle(const UnitGraph& graph) {
  enum Mark { kUnseen, kOnPath, kDone };
  std::map<std::string, Mark> marks;
  std::vector<std::string> path;
  std::vector<std::string> cycle;
  auto visit = [&](auto& self, const std::string& unit) -> bool {
    marks[unit] = kOnPath;
    path.push_back(unit);
    auto found = graph.find(unit);
    if (found != graph.end()) {
      for (const std::string& next : found->second) {
        if (marks[next] == kOnPath) {
          cycle.assign(std::find(path.begin(), path.end(), next), path.end());
          cycle.push_back(next);
          return true;
        }
        if (marks[next] == kUnseen && self(self, next)) return true;
      }
    }
    path.pop_back();
    marks[unit] = kDone;
    return false;
  };
  for (const auto& [unit, includes] : graph) {
    if (marks[unit] == kUnseen && visit(visit, unit)) return cycle;
  }
  return {};
}

std::string Joined(const std::vector<std::string>& units) {
  std::string text;
  for (const std::string& unit : units) text += (text.empty() ? "" : " -> ") + unit;
  return text;
}

TEST(LayeringTest, EachRoomIncludesOnlyWhatItMayCall) {
  for (std::string room : {"host", "io", "wall", "door", "tool", "launcher"}) {
    int files = 0;
    for (const std::string& path : RoomFiles(room)) {
      std::string name = fs::path(path).filename().string();
      if (IsTestCode(name) || IsProgram(room, name)) continue;
      EXPECT_FALSE(IsTestingCode(name)) << path << " belongs in testing/";
      ++files;
      std::ifstream in(fs::path(ZORPY_SOURCE_DIR) / "src" / path);
      for (std::string line; std::getline(in, line);) {
        std::smatch m;
        if (!std::regex_search(line, m, kInclude)) continue;
        std::string header = m[2];
        if (m[1] == "\"") {
          EXPECT_TRUE(Allowed(room, header)) << path << " includes " << header;
        } else if (room != "host") {
          EXPECT_FALSE(std::regex_search("<" + header + ">", kSystemHeader))
              << path << " includes <" << header << ">";
        }
      }
    }
    EXPECT_GT(files, 0) << "no code found in " << room;
  }
}

TEST(LayeringTest, NoRoomHasAnIncludeCycle) {
  for (std::string room : {"host", "io", "wall", "door", "tool", "launcher", "testing"}) {
    UnitGraph graph = RoomUnits(room);
    EXPECT_GT(graph.size(), 0u) << "no code found in " << room;
    std::vector<std::string> cycle = FindCycle(graph);
    EXPECT_TRUE(cycle.empty()) << "an include cycle in " << room << ": " << Joined(cycle);
  }
}

TEST(LayeringTest, TheCycleFinderFindsACycleAndNothingElse) {
  EXPECT_EQ(Joined(FindCycle({{"io/a", {"io/b"}}, {"io/b", {"io/c"}}, {"io/c", {"io/a"}}})),
            "io/a -> io/b -> io/c -> io/a");
  EXPECT_EQ(Joined(FindCycle({{"io/a", {"io/b", "io/c"}}, {"io/b", {"io/c"}}, {"io/c", {}}})),
            "");
  EXPECT_EQ(Joined(FindCycle({{"io/a", {"io/b"}}, {"io/b", {"io/c"}}, {"io/c", {"io/b"}}})),
            "io/b -> io/c -> io/b");
}

}  // namespace
}  // namespace zorpy
