// The peak resident memory of a whole visit of the real binary: a caller on
// a socket reads the one-liner, writes one, and quits. Read from getrusage
// (RUSAGE_CHILDREN) once the door has ended; the door should stay below 8 MB.
// A child's figure starts from its parent's pages at the fork, so the door's
// own high-water mark since it started (VmHWM) is shown beside it.
#include <sys/resource.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>

#include "bench_visit.h"

namespace {

constexpr double kTargetMb = 8;

struct Step {
  std::string_view keys;  // sent once the previous step's text has arrived
  std::string_view text;  // what the door shows when it waits again
};
constexpr Step kVisit[] = {
    {"r", "* Press Any Key *"},
    {" ", zorpy::kMenuPrompt},
    {"w", "Choose a Color, "},
    {"12\r", "Up to 78 Characters in Length"},
    {"Measured from the bench, with care.\r", "Save This ZoRpY/*/oNE "},
    {"y", "Save as \"Anonymous\"? ("},
    {"n", "Wish to Center Your ZoRpY/*/oNE "},
    {"y", "[Press Any Key]: "},
    {" ", zorpy::kMenuPrompt},
};

double MaxRssMb(int who) {
  struct rusage usage = {};
  getrusage(who, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024;  // kilobytes on Linux
}

// The high-water mark of a running process's resident memory, in MB.
double HighWaterMb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("VmHWM:")) return std::stod(line.substr(6)) / 1024;
  }
  return -1;
}

}  // namespace

int main() {
  using namespace zorpy;
  TempDir node;
  node.Write("DORINFO1.DEF", kDropFile);
  // The bench's own peak: a child starts from its parent's pages, so the
  // figure below can never be lower than this.
  double bench_mb = MaxRssMb(RUSAGE_SELF);
  double own_mb = -1;
  {
    DoorProcess door(ZORPY_BINARY, node.path());
    if (!ReachMenuPrompt(door)) {
      std::fprintf(stderr, "the door never reached the menu prompt\n");
      return 1;
    }
    for (const Step& step : kVisit) {
      size_t from = door.received().size();
      door.Send(step.keys);
      if (!door.ReadUntil(step.text, kBenchTimeoutMs, from)) {
        std::fprintf(stderr, "the door never showed \"%.*s\"\n",
                     static_cast<int>(step.text.size()), step.text.data());
        return 1;
      }
    }
    own_mb = HighWaterMb(door.pid());
    if (door.PressUntilExit("q", 300, kBenchTimeoutMs) != 0) {
      std::fprintf(stderr, "the door did not quit with exit code 0\n");
      return 1;
    }
  }
  if (node.Read("ZORPY1.DAT").find("Measured from the bench") == std::string::npos) {
    std::fprintf(stderr, "the visit saved no one-liner\n");
    return 1;
  }
  double door_mb = MaxRssMb(RUSAGE_CHILDREN);
  std::printf("peak resident memory of a visit that reads, writes a one-liner and quits: "
              "%.1f MB (the door's own high-water mark before it quit %.1f MB, the bench's "
              "%.1f MB; target below %.0f MB): %s\n",
              door_mb, own_mb, bench_mb, kTargetMb, door_mb < kTargetMb ? "ok" : "missed");
  return 0;
}
