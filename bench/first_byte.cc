// How soon the real binary sends its first byte (the ANSI request) after it
// is started on a socket, side by side with printf sending one byte in the
// same way: both from the fork to the byte's arrival. Before that byte the
// door wakes the line's driver, which holds a pause of one second; that
// pause is taken out of the door's time. Prints the medians in milliseconds
// and the ratio door/printf.
#include <cstdio>
#include <vector>

#include "bench_visit.h"

namespace {

constexpr int kRounds = 21;
constexpr const char* kPrintf = "/usr/bin/printf";
constexpr double kDriverPauseMs = 1000;

}  // namespace

int main() {
  using namespace zorpy;
  TempDir node;
  node.Write("DORINFO1.DEF", kDropFile);
  std::vector<double> door_ms, printf_ms;
  for (int round = 0; round < kRounds; ++round) {
    auto start = std::chrono::steady_clock::now();
    {
      DoorProcess printf(kPrintf, node.path(), {"x"});
      if (!printf.ReadUntil("x", kBenchTimeoutMs)) {
        std::fprintf(stderr, "%s sent nothing\n", kPrintf);
        return 1;
      }
      printf_ms.push_back(MsSince(start));
      printf.WaitForExit(kBenchTimeoutMs);
    }
    start = std::chrono::steady_clock::now();
    {
      // Ended by the destructor, as soon as the byte is in.
      DoorProcess door(ZORPY_BINARY, node.path());
      if (!door.ReadUntil("\x1b", kBenchTimeoutMs)) {
        std::fprintf(stderr, "the door sent nothing\n");
        return 1;
      }
      door_ms.push_back(MsSince(start));
    }
  }
  double door_median = Median(door_ms), printf_median = Median(printf_ms);
  double door_work = door_median - kDriverPauseMs;
  std::printf("start-up to the first byte on a socket: door %.2f ms (%.2f ms less the "
              "driver's %.0f ms pause), printf %.2f ms, median of %d: door/printf %.2f\n",
              door_median, door_work, kDriverPauseMs, printf_median, kRounds,
              door_work / printf_median);
  return 0;
}
