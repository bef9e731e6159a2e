// The reader's page of earlier one-liners (ZORPY_HISTORY=10): from the key
// at the reader's prompt to the page's prompt, for a caller on a socket
// reading as fast as it can, on a wall whose history holds 1,000 records and
// on one whose history file has grown to 100 MB (about half a million
// records, read from its end). Beside them the same key on a wall without
// the page, where the menu comes next. The rounds are interleaved; medians,
// with min and max. The target: the page within 2 ms.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench_visit.h"
#include "wall/history_file.h"
#include "wall/one_liner_files.h"

namespace {

constexpr int kRounds = 21;
constexpr double kTargetMs = 2;
constexpr std::string_view kReaderPrompt = "* Press Any Key *";
constexpr std::string_view kMorePrompt = "* Press Any Key for More *";
constexpr std::string_view kLastPrompt = "* Press Any Key to Return *";

// A history of records, the last of them on the wall, of about `bytes`.
std::string History(size_t records, size_t bytes, zorpy::OneLinerEntry* on_wall) {
  using namespace zorpy;
  std::string file = HistoryHeader();
  HistoryRecord r;
  r.board = "The Demo Board";
  r.author = "Jane Doe";
  for (size_t n = 1; n <= records || file.size() < bytes; ++n) {
    r.time = 1797974100 + static_cast<int64_t>(n);
    r.serial = static_cast<uint32_t>(n);
    r.colour = static_cast<uint8_t>(n % 16);
    r.centred = n % 3 == 0;
    r.text = "One-liner number " + std::to_string(n) + " of the bench's history, with care";
    r.id = HistoryRecordId(r);
    file += HistoryLine(r);
  }
  *on_wall = EntryOfRecord(r);
  return file;
}

struct Side {
  const char* name;
  int history;  // ZORPY_HISTORY, 0 for none
  size_t records, bytes;
  zorpy::TempDir node;
  std::unique_ptr<zorpy::DoorProcess> door;
  std::vector<double> ms;
};

}  // namespace

int main() {
  using namespace zorpy;
  Side sides[] = {
      {"1,000 records", 10, 1000, 0, {}, {}, {}},
      {"a 100 MB file", 10, 0, size_t{100} << 20, {}, {}, {}},
      {"no page", 0, 1000, 0, {}, {}, {}},
  };
  for (Side& side : sides) {
    side.node.Write("DORINFO1.DEF", kDropFile);
    OneLinerEntry entry;
    side.node.Write(kHistoryName, History(side.records, side.bytes, &entry));
    side.node.Write(kDatName, DatFileBytes(entry));
    side.node.Write(kAnsName, AnsFileBytes(entry));
    side.node.Write(kAscName, AscFileBytes(entry));
    DoorOptions options;
    if (side.history > 0) options.environment = {"ZORPY_HISTORY=" + std::to_string(side.history)};
    side.door = std::make_unique<DoorProcess>(ZORPY_BINARY, side.node.path(),
                                              std::vector<std::string>{}, options);
    if (!ReachMenuPrompt(*side.door)) {
      std::fprintf(stderr, "%s: the door never reached the menu prompt\n", side.name);
      return 1;
    }
  }
  // Round 0 warms up and is not counted.
  for (int round = 0; round <= kRounds; ++round) {
    for (Side& side : sides) {
      DoorProcess& door = *side.door;
      door.Forget();
      door.Send("r");
      if (!door.ReadUntil(kReaderPrompt, kBenchTimeoutMs)) {
        std::fprintf(stderr, "%s: the reader never showed its prompt\n", side.name);
        return 1;
      }
      door.Forget();
      auto start = std::chrono::steady_clock::now();
      door.Send(" ");
      bool paged = side.history > 0;
      if (!door.ReadUntil(paged ? kMorePrompt : kMenuPrompt, kBenchTimeoutMs)) {
        std::fprintf(stderr, "%s: no %s after the reader\n", side.name, paged ? "page" : "menu");
        return 1;
      }
      if (round > 0) side.ms.push_back(MsSince(start));
      if (!paged) continue;
      if (door.received().find("One-liner number") == std::string::npos) {
        std::fprintf(stderr, "%s: the page showed no one-liner\n", side.name);
        return 1;
      }
      door.Send(" ");
      bool back = door.ReadUntil(kLastPrompt, kBenchTimeoutMs);
      door.Send(" ");
      if (!back || !door.ReadUntil(kMenuPrompt, kBenchTimeoutMs)) {
        std::fprintf(stderr, "%s: the page did not go back to the menu\n", side.name);
        return 1;
      }
    }
  }
  for (Side& side : sides) {
    std::vector<double>& ms = side.ms;
    std::sort(ms.begin(), ms.end());
    double median = Median(ms);
    if (side.history == 0) {
      std::printf("reader's key to the menu, without the page, socket pair: median %.2f ms "
                  "(min %.2f, max %.2f over %d rounds)\n",
                  median, ms.front(), ms.back(), kRounds);
      continue;
    }
    std::printf("reader's key to the page of 10 earlier one-liners, socket pair, %s: median "
                "%.2f ms (min %.2f, max %.2f over %d rounds; target at most %.0f ms): %s\n",
                side.name, median, ms.front(), ms.back(), kRounds, kTargetMs,
                median <= kTargetMs ? "ok" : "missed");
  }
  for (Side& side : sides) side.door->PressUntilExit("q", 300, kBenchTimeoutMs);
  return 0;
}
