// How long a 2 MB ANSI display file takes to reach a caller who reads the
// socket as fast as it can: from the R key to the file's last byte, the real
// binary showing ZORPY1.ANS, side by side with cat writing the same file into
// the same kind of socket pair. Prints the median of each and the ratio
// door/cat, which should be at most 1.5.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "bench_visit.h"

namespace {

constexpr size_t kArtBytes = 2 * 1024 * 1024;
constexpr int kRounds = 7;
constexpr double kTarget = 1.5;
constexpr std::string_view kArtEnd = "\x1b[0m -- end of the bench art --\r\n";

// ANSI art as drawing programs save it: 80-column rows of shading and block
// characters in runs of one colour, colour changes between the runs (bold,
// foreground, sometimes background), cursor-forward codes over blank
// stretches, CR LF at the end of each row. Busy rows run past 255 bytes.
std::string AnsiArt(size_t size) {
  std::mt19937 random(7);
  auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  static constexpr unsigned char kShades[] = {176, 177, 178, 219, 220, 223, 221, 222, 254, ' '};
  std::string art;
  art.reserve(size + 256);
  art += "\x1b[0m\x1b[2J";
  while (art.size() + kArtEnd.size() < size) {
    int busy = 1 + pick(8);  // longest run on this row
    for (int column = 0; column < 80;) {
      int run = std::min(1 + pick(busy * 2), 80 - column);
      switch (pick(10)) {
        case 0:
          art += "\x1b[" + std::to_string(run) + "C";
          column += run;
          continue;
        case 1:
        case 2:
          art += "\x1b[" + std::string(pick(2) ? "1;" : "0;") + std::to_string(30 + pick(8)) +
                 ";" + std::to_string(40 + pick(8)) + "m";
          break;
        default:
          art += "\x1b[" + std::string(pick(2) ? "1;" : "0;") + std::to_string(30 + pick(8)) + "m";
      }
      char shade = static_cast<char>(kShades[pick(sizeof kShades)]);
      art.append(static_cast<size_t>(run), shade);
      column += run;
    }
    art += "\r\n";
  }
  art.resize(std::min(art.size(), size - kArtEnd.size()));
  return art + std::string(kArtEnd);
}

// Shows the file once and waits for its end, as the caller reading as fast
// as it can; the time in milliseconds, or a negative number when the bytes
// did not all come.
double ShowOnce(zorpy::DoorProcess& process, std::string_view key, std::string_view end,
                size_t size) {
  using namespace zorpy;
  process.Forget();
  auto start = std::chrono::steady_clock::now();
  process.Send(key);
  if (!process.ReadUntil(end, kBenchTimeoutMs) || process.received().size() < size) return -1;
  return MsSince(start);
}

}  // namespace

int main() {
  using namespace zorpy;
  TempDir node;
  node.Write("DORINFO1.DEF", kDropFile);
  const std::string art = AnsiArt(kArtBytes);
  node.Write("ZORPY1.ANS", art);

  // cat is started afresh for every round by a shell that waits for a line,
  // so that both readers are the same long-lived reader of a socket pair.
  DoorProcess cat("/bin/sh", node.path(), {"-c", "while read line; do cat ZORPY1.ANS; done"});
  DoorProcess door(ZORPY_BINARY, node.path());
  // The same door sending UTF-8, whose bytes for the art's blocks are three
  // times as many; cat writes what it sent for its own comparison.
  DoorOptions utf8_options;
  utf8_options.environment = {"ZORPY_CHARSET=utf-8"};
  DoorProcess utf8_door(ZORPY_BINARY, node.path(), {}, utf8_options);
  for (DoorProcess* each : {&door, &utf8_door}) {
    if (!ReachMenuPrompt(*each)) {
      std::fprintf(stderr, "the door never reached the menu prompt\n");
      return 1;
    }
    each->ReadFor(300);
  }
  // Shows the file once on `shown` and brings it back to the menu; the time
  // in milliseconds, or a negative number. What the caller got goes to `sent`.
  auto show = [&](DoorProcess& shown, std::string* sent = nullptr) {
    double time = ShowOnce(shown, "r", kArtEnd, art.size());
    if (sent) *sent = shown.received();
    shown.Forget();
    shown.Send(" ");
    if (time < 0 || !shown.ReadUntil(kMenuPrompt, kBenchTimeoutMs)) return -1.0;
    shown.ReadFor(100);
    return time;
  };

  std::string utf8_sent;
  if (show(utf8_door, &utf8_sent) < 0) {
    std::fprintf(stderr, "the door did not show the whole file in UTF-8\n");
    return 1;
  }
  node.Write("UTF8.ANS", utf8_sent);
  DoorProcess utf8_cat("/bin/sh", node.path(), {"-c", "while read line; do cat UTF8.ANS; done"});

  std::vector<double> door_ms, cat_ms, door_cpu_ms, utf8_ms, utf8_cat_ms;
  // Round 0 warms both up and is not counted.
  for (int round = 0; round <= kRounds; ++round) {
    double cat_time = ShowOnce(cat, "\n", kArtEnd, art.size());
    if (cat_time < 0 || cat.received() != art) {
      std::fprintf(stderr, "cat did not write the file\n");
      return 1;
    }
    double utf8_cat_time = ShowOnce(utf8_cat, "\n", kArtEnd, utf8_sent.size());
    if (utf8_cat_time < 0 || utf8_cat.received() != utf8_sent) {
      std::fprintf(stderr, "cat did not write the UTF-8 file\n");
      return 1;
    }
    double cpu_before = door.CpuSeconds();
    double door_time = show(door);
    double door_cpu = (door.CpuSeconds() - cpu_before) * 1000;
    double utf8_time = show(utf8_door);
    if (door_time < 0 || utf8_time < 0) {
      std::fprintf(stderr, "the door did not show the whole file and come back to the menu\n");
      return 1;
    }
    if (round > 0) {
      cat_ms.push_back(cat_time);
      door_ms.push_back(door_time);
      door_cpu_ms.push_back(door_cpu);
      utf8_ms.push_back(utf8_time);
      utf8_cat_ms.push_back(utf8_cat_time);
    }
  }

  double door_median = Median(door_ms), cat_median = Median(cat_ms);
  double ratio = door_median / cat_median;
  std::printf("a 2 MB ANSI display file to a caller on a socket: door %.1f ms (%.1f ms of "
              "processor), cat %.1f ms (its start included), median of %d: door/cat %.2f "
              "(target at most %.1f): %s\n",
              door_median, Median(door_cpu_ms), cat_median, kRounds, ratio, kTarget,
              ratio <= kTarget ? "ok" : "missed");

  double utf8_ratio = Median(utf8_ms) / Median(utf8_cat_ms);
  std::printf("the same file sent as UTF-8 (ZORPY_CHARSET=utf-8, %.1f MB): door %.1f ms, cat "
              "of the same bytes %.1f ms, median of %d: door/cat %.2f (target at most %.1f): "
              "%s; door against cat of the code page 437 file %.2f\n",
              static_cast<double>(utf8_sent.size()) / 1048576.0, Median(utf8_ms), Median(utf8_cat_ms), kRounds,
              utf8_ratio, kTarget, utf8_ratio <= kTarget ? "ok" : "missed",
              Median(utf8_ms) / cat_median);

  for (DoorProcess* each : {&door, &utf8_door}) {
    if (each->PressUntilExit("q", 300, kBenchTimeoutMs) != 0) {
      std::fprintf(stderr, "the door did not quit with exit code 0\n");
      return 1;
    }
  }
  return 0;
}
