// How soon the real binary sends its first byte (the ANSI request) after it
// is started on a socket, against the smallest program that does the same:
// bench/first_byte_peer.c, in C over the C library alone, reads the same drop
// file, makes the same one-second pause and sends the same bytes. Both are
// timed from the fork to the bytes' arrival, the pause taken out, in rounds
// interleaved with printf sending one byte the same way. Prints each one's
// median and the door's ratio to the small program, round by round, as min,
// median and max. `bench_first_byte DOOR` measures another build of the door.
#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "bench_visit.h"

namespace {

constexpr int kRounds = 21;
constexpr const char* kPrintf = "/usr/bin/printf";
// The door's driver wakes the line with a pause before the ANSI request; the
// small program makes the same pause in the same way.
constexpr double kDriverPauseMs = 1000;
constexpr std::string_view kAnsiRequest = "\x1b[6n\b\b\b\b";
constexpr double kTarget = 1.5;

// Milliseconds from the fork of `program` until `bytes` arrive, less
// `pause_ms`; negative when they never do.
double FirstBytesMs(const std::string& program, const std::string& directory,
                    const std::vector<std::string>& arguments, std::string_view bytes,
                    double pause_ms) {
  using namespace zorpy;
  auto start = std::chrono::steady_clock::now();
  // Ended by the destructor, as soon as the bytes are in.
  DoorProcess process(program, directory, arguments);
  if (!process.ReadUntil(bytes, kBenchTimeoutMs)) {
    std::fprintf(stderr, "%s sent nothing\n", program.c_str());
    return -1;
  }
  return MsSince(start) - pause_ms;
}

// "min median max" of `values`, in milliseconds.
std::string Spread(const std::vector<double>& values) {
  char text[64];
  std::snprintf(text, sizeof text, "%.2f %.2f %.2f",
                zorpy::Lowest(values), zorpy::Median(values), zorpy::Highest(values));
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace zorpy;
  std::string door = argc > 1 ? argv[1] : ZORPY_BINARY;
  TempDir node;
  node.Write("DORINFO1.DEF", kDropFile);
  std::vector<double> door_ms, peer_ms, printf_ms, ratios;
  for (int round = 0; round < kRounds; ++round) {
    double printf_round = FirstBytesMs(kPrintf, node.path(), {"x"}, "x", 0);
    double peer_round =
        FirstBytesMs(ZORPY_FIRST_BYTE_PEER, node.path(), {}, kAnsiRequest, kDriverPauseMs);
    double door_round = FirstBytesMs(door, node.path(), {}, kAnsiRequest, kDriverPauseMs);
    if (printf_round < 0 || peer_round < 0 || door_round < 0) return 1;
    printf_ms.push_back(printf_round);
    peer_ms.push_back(peer_round);
    door_ms.push_back(door_round);
    ratios.push_back(door_round / peer_round);
  }
  double median = Median(ratios);
  std::printf(
      "start-up to the first byte on a socket, the %.0f ms pause taken out, over %d rounds "
      "(min median max): door %s ms, small C program %s ms, printf %s ms; door/C min %.2f "
      "median %.2f max %.2f (target median at most %.1f): %s\n",
      kDriverPauseMs, kRounds, Spread(door_ms).c_str(), Spread(peer_ms).c_str(),
      Spread(printf_ms).c_str(), zorpy::Lowest(ratios), median,
      zorpy::Highest(ratios), kTarget, median <= kTarget ? "ok" : "missed");
  return 0;
}
