// How much processor time the door uses while a caller on a socket sits at
// the menu prompt: the real binary, waiting ten seconds for a key. Prints
// processor seconds per wall second; the door should stay below 0.005.
#include <chrono>
#include <cstdio>
#include <string>

#include "bench_visit.h"

namespace {

constexpr int kIdleMs = 10000;
constexpr double kTarget = 0.005;

}  // namespace

int main() {
  using namespace zorpy;
  TempDir node;
  node.Write("DORINFO1.DEF", kDropFile);
  DoorProcess door(ZORPY_BINARY, node.path());
  if (!ReachMenuPrompt(door)) {
    std::fprintf(stderr, "the door never reached the menu prompt\n");
    return 1;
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
              ratio, wall, kTarget, ratio < kTarget ? "ok" : "missed");

  if (door.PressUntilExit("q", 300, kBenchTimeoutMs) != 0) {
    std::fprintf(stderr, "the door did not quit with exit code 0\n");
    return 1;
  }
  return 0;
}
