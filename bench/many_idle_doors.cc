// How much processor time 200 doors use in all while each has a caller on a
// socket sitting at its menu prompt: the real binary, 200 times at once in
// one node directory, waiting ten seconds for a key. Prints processor
// seconds per wall second for all of them together; the target is below 0.01.
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench_visit.h"

namespace {

constexpr int kDoors = 200;
constexpr int kIdleMs = 10000;
constexpr double kTarget = 0.01;

}  // namespace

int main() {
  using namespace zorpy;
  TempDir node;
  node.Write("DORINFO1.DEF", kDropFile);
  std::vector<std::unique_ptr<DoorProcess>> doors;
  for (int i = 0; i < kDoors; ++i)
    doors.push_back(std::make_unique<DoorProcess>(ZORPY_BINARY, node.path()));
  if (!BringAllToMenuPrompt(doors)) return 1;
  for (auto& door : doors) door->ReadFor(15);  // about 3 s in all

  auto total_cpu = [&] {
    double sum = 0;
    for (auto& door : doors) sum += door->CpuSeconds();
    return sum;
  };
  double cpu_before = total_cpu();
  auto wall_before = std::chrono::steady_clock::now();
  doors.front()->ReadFor(kIdleMs);
  double cpu = total_cpu() - cpu_before;
  double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_before)
                    .count();
  double ratio = cpu / wall;
  std::printf("%d doors idle at the menu prompt over sockets, in all: %.5f processor seconds "
              "per wall second over %.1f s (target below %.2f): %s\n",
              kDoors, ratio, wall, kTarget, ratio < kTarget ? "ok" : "missed");

  // Every door is quit at once, a key for each still running now and then.
  auto quit = std::chrono::steady_clock::now();
  for (size_t running = doors.size(); running > 0;) {
    if (MsSince(quit) > 3 * kBenchTimeoutMs) {
      std::fprintf(stderr, "%zu doors did not quit\n", running);
      return 1;
    }
    running = 0;
    for (auto& door : doors) {
      if (door->Ended()) continue;
      ++running;
      door->Send("q");
      door->ReadFor(1);
    }
    doors.front()->ReadFor(100);
  }
  for (auto& door : doors) {
    if (door->WaitForExit(kBenchTimeoutMs) != 0) {
      std::fprintf(stderr, "a door did not quit with exit code 0\n");
      return 1;
    }
  }
  return 0;
}
