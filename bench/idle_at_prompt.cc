// How much processor time the door uses while a caller on a socket sits at
// the menu prompt: the real binary, waiting ten seconds for a key. Prints
// processor seconds per wall second; the door should stay below 0.005.
#include <chrono>
#include <cstdio>
#include <string>

#include "host/test_door_process.h"
#include "host/test_temp_dir.h"

namespace {

constexpr int kTimeoutMs = 20000;
constexpr int kIdleMs = 10000;
constexpr double kTarget = 0.005;

}  // namespace

int main() {
  using namespace zorpy;
  TempDir node;
  node.Write("DORINFO1.DEF",
             "THE DEMO BOARD\r\nJOHN\r\nSYSOP\r\nCOM1\r\n38400\r\n0\r\nJANE\r\nDOE\r\n"
             "SPRINGFIELD\r\n1\r\n100\r\n60\r\n");
  DoorProcess door(ZORPY_BINARY, node.path());
  if (!door.ReadUntil("\x1b[6n", kTimeoutMs)) {
    std::fprintf(stderr, "the door did not start\n");
    return 1;
  }
  door.Send("\x1b[12;40R");
  // A key for each screen that waits before the menu, until its prompt shows.
  auto start = std::chrono::steady_clock::now();
  while (!door.ReadUntil("Your Selection, ZoRpYbOy : ", 1000)) {
    if (std::chrono::steady_clock::now() - start > std::chrono::milliseconds(kTimeoutMs)) {
      std::fprintf(stderr, "the door never reached the menu prompt\n");
      return 1;
    }
    door.Send(" ");
  }
  door.ReadFor(500);  // let the prompt's own work finish

  double cpu_before = door.CpuSeconds();
  auto wall_before = std::chrono::steady_clock::now();
  door.ReadFor(kIdleMs);
  double cpu = door.CpuSeconds() - cpu_before;
  double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_before)
                    .count();
  double ratio = cpu / wall;
  std::printf("idle at the menu prompt over a socket: %.6f processor seconds per wall "
              "second over %.1f s (target below %.3f): %s\n",
              ratio, wall, kTarget, ratio < kTarget ? "ok" : "ABOVE TARGET");

  if (door.PressUntilExit("q", 300, kTimeoutMs) != 0) {
    std::fprintf(stderr, "the door did not quit with exit code 0\n");
    return 1;
  }
  return 0;
}
