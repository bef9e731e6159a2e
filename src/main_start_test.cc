// What the real binary loads as it starts. With no sysop's terminal, as on
// a board's call on a socket, it maps no shared library but the C
// library's (the C++ run-time is linked in) and never curses; given a
// sysop's terminal, it loads ncursesw to draw there.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "testing/test_caller.h"
#include "testing/test_door_process.h"
#include "testing/test_temp_dir.h"

namespace zorpy {
namespace {

constexpr int kTimeoutMs = 20000;

// The file names of the shared objects mapped into process `pid`.
std::set<std::string> SharedObjects(pid_t pid) {
  std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
  std::set<std::string> objects;
  for (std::string line; std::getline(maps, line);) {
    size_t slash = line.rfind('/');
    if (slash == std::string::npos) continue;
    std::string name = line.substr(slash + 1);
    if (name.find(".so") != std::string::npos) objects.insert(name);
  }
  return objects;
}

bool Maps(const std::set<std::string>& objects, std::string_view prefix) {
  for (const std::string& name : objects)
    if (name.starts_with(prefix)) return true;
  return false;
}

TEST(StartTest, WithoutASysopsTerminalTheDoorLoadsNoCurses) {
  TempDir node;
  node.Write("DORINFO1.DEF", DropFile());
  DoorProcess door(ZORPY_BINARY, node.path());
  ASSERT_TRUE(door.ReadUntil(kCursorRequest, kTimeoutMs)) << door.received();
  std::set<std::string> objects = SharedObjects(door.pid());
  ASSERT_TRUE(Maps(objects, "libc.so")) << "the maps were read";
  EXPECT_FALSE(Maps(objects, "libncursesw"));
  EXPECT_FALSE(Maps(objects, "libtinfo"));
#if ZORPY_CXX_RUNTIME_LINKED_IN
  for (const std::string& name : objects)
    EXPECT_TRUE(name.starts_with("libc.so") || name.starts_with("libm.so") ||
                name.starts_with("ld-linux"))
        << name;
#endif
}

TEST(StartTest, ASysopsTerminalIsDrawnWithCursesLoadedForIt) {
  TempDir node;
  node.Write("DORINFO1.DEF", DropFile());
  DoorOptions options;
  options.sysop_terminal = true;
  DoorProcess door(ZORPY_BINARY, node.path(), {}, options);
  ASSERT_TRUE(door.ReadUntil(kCursorRequest, kTimeoutMs)) << door.received();
  ASSERT_TRUE(door.ReadUntilDone([&] { return !door.sysop_received().empty(); }, kTimeoutMs));
  EXPECT_TRUE(Maps(SharedObjects(door.pid()), "libncursesw"));
}

}  // namespace
}  // namespace zorpy
