// Keeps the rooms apart: door/ calls wall/ and io/, wall/ calls io/, io/
// reaches the machine only through the host interfaces, and only host/ (and
// main.cc) include the operating system's headers. tool/, the sysop's wall
// tool, calls door/, wall/ and io/, the host's code page and its listing of
// a directory (for the echo area); its main.cc,
// a program like main.cc, builds the real host. launcher/, zorpy-node, calls
// the host alone: its main.cc, a program too, makes the system calls through
// host/. Tests (foo_test.cc) and
// testing/, the doubles and the harness, are free; no room's code includes
// testing/, and no room holds a double.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>

namespace zorpy {
namespace {

namespace fs = std::filesystem;

// The interfaces, and the code page's table, which is plain data shared by
// the sysop's screen and the caller's UTF-8.
const std::set<std::string> kHostInterfaces = {
    "host/clock.h", "host/console_device.h", "host/cp437.h", "host/env.h",
    "host/files.h", "host/input_wait.h",     "host/line.h",   "host/speaker.h"};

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

TEST(LayeringTest, EachRoomIncludesOnlyWhatItMayCall) {
  const std::regex include(R"(#include ([<"])([^>"]+)[>"])");
  for (std::string room : {"host", "io", "wall", "door", "tool", "launcher"}) {
    int files = 0;
    for (const auto& entry : fs::directory_iterator(fs::path(ZORPY_SOURCE_DIR) / "src" / room)) {
      std::string name = entry.path().filename().string();
      if (IsTestCode(name) || IsProgram(room, name)) continue;
      EXPECT_FALSE(IsTestingCode(name)) << room << "/" << name << " belongs in testing/";
      ++files;
      std::ifstream in(entry.path());
      for (std::string line; std::getline(in, line);) {
        std::smatch m;
        if (!std::regex_search(line, m, include)) continue;
        std::string header = m[2];
        if (m[1] == "\"") {
          EXPECT_TRUE(Allowed(room, header)) << room << "/" << name << " includes " << header;
        } else if (room != "host") {
          EXPECT_FALSE(std::regex_search("<" + header + ">", kSystemHeader))
              << room << "/" << name << " includes <" << header << ">";
        }
      }
    }
    EXPECT_GT(files, 0) << "no code found in " << room;
  }
}

}  // namespace
}  // namespace zorpy
