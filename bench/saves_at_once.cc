// Doors saving at once on one wall: N doors (1, 10, 50 and 120) in one node
// directory, each with a caller on a socket at the key after "Saving...",
// get that key at one moment; timed from then until the last is back at its
// menu prompt. Beside each, the floor: the same number of processes making
// the fewest system calls a crash-safe save of three files needs
// (bench/save_floor.c: a blocking lock, three temporary files written and
// synced, three renames, one sync of the directory) in a directory on the
// same disk. Rounds are interleaved; printed are saves per second and the
// last one's wait, door and floor, and their ratios as min, median and max.
// The targets: with 50 at once at least half the floor's saves per second,
// and with 120 the last waiting at most three times the floor's last.
#include <poll.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench_visit.h"

namespace {

constexpr int kRounds = 5;
constexpr int kCounts[] = {1, 10, 50, 120};
constexpr int kMostDoors = 120;

// The floor's milliseconds for `count` saves at once in `directory`, or a
// negative number when it failed.
double FloorMs(int count, const std::string& directory) {
  std::string command =
      std::string(ZORPY_SAVE_FLOOR) + " " + std::to_string(count) + " '" + directory + "'";
  FILE* out = popen(command.c_str(), "r");
  if (!out) return -1;
  double ms = -1;
  if (std::fscanf(out, "%lf", &ms) != 1) ms = -1;
  return pclose(out) == 0 ? ms : -1;
}

// The key after "Saving..." to the first `count` doors, all brought there
// first; the milliseconds until the last is back at its menu, or negative.
double DoorsMs(std::vector<std::unique_ptr<zorpy::DoorProcess>>& doors, int count) {
  using namespace zorpy;
  for (int i = 0; i < count; ++i) {
    if (!ComposeToSave(*doors[static_cast<size_t>(i)])) return -1;
  }
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < count; ++i) doors[static_cast<size_t>(i)]->Send(" ");
  std::vector<bool> done(static_cast<size_t>(count), false);
  for (int left = count; left > 0;) {
    if (MsSince(start) > 3 * kBenchTimeoutMs) return -1;
    int waiting = -1;
    for (int i = 0; i < count; ++i) {
      auto n = static_cast<size_t>(i);
      if (done[n]) continue;
      if (doors[n]->ReadUntil(kMenuPrompt, 0)) {
        done[n] = true;
        --left;
      } else if (waiting < 0) {
        waiting = i;
      }
    }
    // Nothing came on this look: a short wait on one still saving.
    if (waiting >= 0) doors[static_cast<size_t>(waiting)]->ReadUntil(kMenuPrompt, 1);
  }
  return MsSince(start);
}

struct Figures {
  std::vector<double> door_ms, floor_ms;
};


}  // namespace

int main() {
  using namespace zorpy;
  TempDir node, floor_wall;
  node.Write("DORINFO1.DEF", kDropFile);
  std::vector<std::unique_ptr<DoorProcess>> doors;
  for (int i = 0; i < kMostDoors; ++i)
    doors.push_back(std::make_unique<DoorProcess>(ZORPY_BINARY, node.path()));
  if (!BringAllToMenuPrompt(doors)) return 1;
  Figures figures[std::size(kCounts)];
  // Round 0 warms up and is not counted.
  for (int round = 0; round <= kRounds; ++round) {
    for (size_t c = 0; c < std::size(kCounts); ++c) {
      int count = kCounts[c];
      double door_ms = DoorsMs(doors, count);
      if (door_ms < 0) {
        std::fprintf(stderr, "%d doors at once: a save did not go back to the menu\n", count);
        return 1;
      }
      double floor_ms = FloorMs(count, floor_wall.path());
      if (floor_ms < 0) {
        std::fprintf(stderr, "%d saves at once: the floor failed\n", count);
        return 1;
      }
      if (round == 0) continue;
      figures[c].door_ms.push_back(door_ms);
      figures[c].floor_ms.push_back(floor_ms);
    }
  }
  if (node.Read("ZORPY1.DAT").find("A one-liner for the bench") == std::string::npos) {
    std::fprintf(stderr, "the saves did not reach the wall\n");
    return 1;
  }
  for (size_t c = 0; c < std::size(kCounts); ++c) {
    int count = kCounts[c];
    const Figures& f = figures[c];
    std::vector<double> rate_ratios, wait_ratios;
    for (size_t r = 0; r < f.door_ms.size(); ++r) {
      rate_ratios.push_back(f.floor_ms[r] / f.door_ms[r]);
      wait_ratios.push_back(f.door_ms[r] / f.floor_ms[r]);
    }
    double door = Median(f.door_ms), floor = Median(f.floor_ms);
    std::printf("%d door%s saving at once on one wall, socket pairs: door %.0f saves/s (the last "
                "back at its menu after %.1f ms), floor %.0f saves/s (%.1f ms)\n",
                count, count == 1 ? "" : "s", count * 1000 / door, door, count * 1000 / floor,
                floor);
    bool rate_target = count == 50, wait_target = count == 120;
    double rate = Median(rate_ratios), wait = Median(wait_ratios);
    std::printf("  saves/s door/floor over %d rounds: min %.2f median %.2f max %.2f", kRounds,
                Lowest(rate_ratios), rate, Highest(rate_ratios));
    if (rate_target) std::printf(" (target median at least 0.5): %s", rate >= 0.5 ? "ok" : "missed");
    std::printf("\n  the last's wait door/floor: min %.2f median %.2f max %.2f", Lowest(wait_ratios),
                wait, Highest(wait_ratios));
    if (wait_target) std::printf(" (target median at most 3): %s", wait <= 3 ? "ok" : "missed");
    std::printf("\n");
  }
  for (auto& door : doors) {
    door->Send("q");
  }
  for (auto& door : doors) door->PressUntilExit("q", 300, kBenchTimeoutMs);
  return 0;
}
