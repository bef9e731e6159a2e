// A save with the wall's history and without, side by side: from the key
// after "Saving..." to the menu prompt that follows the save, for a caller
// on a socket, on a wall without a history and on one whose history holds
// 1,000 records (and grows by one each round), both in the same kind of
// directory. The rounds are interleaved, so that the disk's load falls on
// both alike; each round's with/without ratio is printed as min, median and
// max. The target: a median within 1.2 times the save without.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench_visit.h"
#include "host/posix_files.h"
#include "wall/history_file.h"
#include "wall/one_liner_files.h"

namespace {

constexpr int kRounds = 21;
constexpr double kTargetRatio = 1.2;

struct Side {
  const char* name;
  bool history;
  zorpy::TempDir node;
  std::unique_ptr<zorpy::DoorProcess> door;
  std::vector<double> ms;
};

// Up to the key after "Saving...", then that key and the time to the menu.
double TimedSave(zorpy::DoorProcess& door) {
  using namespace zorpy;
  if (!ComposeToSave(door)) return -1;
  auto start = std::chrono::steady_clock::now();
  door.Send(" ");
  if (!door.ReadUntil(kMenuPrompt, kBenchTimeoutMs)) return -1;
  return MsSince(start);
}

}  // namespace

int main() {
  using namespace zorpy;
  Side sides[] = {{"without a history", false, {}, {}, {}}, {"with 1,000 records", true, {}, {}, {}}};
  for (Side& side : sides) {
    side.node.Write("DORINFO1.DEF", kDropFile);
    if (side.history) {
      std::vector<HistoryRecord> records;
      for (uint32_t n = 1; n <= 1000; ++n) {
        HistoryRecord r;
        r.time = 1797974100 + n;
        r.serial = n;
        r.board = "The Demo Board";
        r.author = "Jane Doe";
        r.colour = static_cast<uint8_t>(n % 16);
        r.text = "Earlier one-liner number " + std::to_string(n) + " of the bench";
        r.id = HistoryRecordId(r);
        records.push_back(r);
      }
      side.node.Write(kHistoryName, HistoryFileBytes(records));
    }
    side.door = std::make_unique<DoorProcess>(ZORPY_BINARY, side.node.path());
    if (!ReachMenuPrompt(*side.door)) {
      std::fprintf(stderr, "%s: the door never reached the menu prompt\n", side.name);
      return 1;
    }
  }
  std::vector<double> ratios;
  // Round 0 warms up and is not counted.
  for (int round = 0; round <= kRounds; ++round) {
    double ms[2];
    for (int i = 0; i < 2; ++i) {
      ms[i] = TimedSave(*sides[i].door);
      if (ms[i] < 0) {
        std::fprintf(stderr, "%s: the save did not go back to the menu\n", sides[i].name);
        return 1;
      }
      if (round > 0) sides[i].ms.push_back(ms[i]);
    }
    if (round > 0) ratios.push_back(ms[1] / ms[0]);
  }
  std::vector<HistoryRecord> records;
  PosixFiles files(sides[1].node.path());
  if (ReadKeptHistory(files, &records) != 0 || records.size() != 1000 + kRounds + 1) {
    std::fprintf(stderr, "the saves were not recorded in the history\n");
    return 1;
  }
  for (Side& side : sides) {
    std::sort(side.ms.begin(), side.ms.end());
    std::printf("save, key after \"Saving...\" to the menu, socket pair, %s: median %.2f ms "
                "(min %.2f, max %.2f)\n",
                side.name, Median(side.ms), side.ms.front(), side.ms.back());
  }
  std::sort(ratios.begin(), ratios.end());
  double median = Median(ratios);
  std::printf("save with the history/without, over %d interleaved rounds: min %.2f median %.2f "
              "max %.2f (target median at most %.1f): %s\n",
              kRounds, ratios.front(), median, ratios.back(), kTargetRatio,
              median <= kTargetRatio ? "ok" : "missed");
  for (Side& side : sides) side.door->PressUntilExit("q", 300, kBenchTimeoutMs);
  return 0;
}
