// What a caller lives through when the door shows a 2 MB ANSI menu screen
// (ZORMENU.ANS of generated ANSI art): from the key that asks for it to the
// prompt after it, read as fast as the caller can. The real binary runs on
// a socket pair, on a pseudo-terminal handed over cooked as boards do, and
// on TCP over loopback, and once more on a socket pair with a sysop's
// terminal attached (a pseudo-terminal this side reads). Beside each runs
// cat, started the same way as the door on the same kind of line by a shell
// that sends the same file and then the same prompt for every line it
// reads. The rounds are interleaved, so that the machine's load falls on
// both alike; each round's door/cat ratio is printed as min, median and max,
// with the door's processor time per MB. A last side sends UTF-8
// (ZORPY_CHARSET=utf-8), against cat of the same file already turned into
// UTF-8, so that it shows what the conversion costs.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench_visit.h"

namespace {

constexpr size_t kArtBytes = 2 * 1024 * 1024;
constexpr int kRounds = 15;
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

// Sends the key and reads until the prompt has come after at least `size`
// bytes; the time in milliseconds, or a negative number when it did not.
double KeyToPrompt(zorpy::DoorProcess& process, std::string_view key, size_t size) {
  using namespace zorpy;
  process.Forget();
  auto start = std::chrono::steady_clock::now();
  process.Send(key);
  if (!process.ReadUntil(kMenuPrompt, kBenchTimeoutMs, size) || process.received().size() < size)
    return -1;
  return MsSince(start);
}

// One line kind: the door and cat on it, and what each round measured.
struct Side {
  Side(const char* name_, double target_, zorpy::DoorOptions::Line line_, bool sysop_,
       bool utf8_ = false)
      : name(name_), target(target_), line(line_), sysop(sysop_), utf8(utf8_) {}
  const char* name;
  double target;
  zorpy::DoorOptions::Line line;
  bool sysop;
  bool utf8;
  std::unique_ptr<zorpy::DoorProcess> door, cat;
  std::vector<double> door_ms, cat_ms, ratios, cpu_ms_per_mb;
};

double Lowest(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }
double Highest(const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); }

}  // namespace

int main() {
  using namespace zorpy;
  TempDir node;
  node.Write("DORINFO1.DEF", kDropFile);
  const std::string art = AnsiArt(kArtBytes);
  node.Write("ZORMENU.ANS", art);
  // The art as a UTF-8 caller gets it, made once by iconv (in every libc).
  if (std::system(("iconv -f CP437 -t UTF-8 '" + node.path() + "/ZORMENU.ANS' > '" +
                   node.path() + "/ZORMENU.UTF8'")
                      .c_str()) != 0) {
    std::fprintf(stderr, "iconv could not turn the art into UTF-8\n");
    return 1;
  }
  const std::string utf8_art = node.Read("ZORMENU.UTF8");
  // The shell puts a terminal in raw mode as the door does, so that both
  // send the bytes unchanged; on a socket stty fails and says nothing.
  auto cat_script = [](const char* file) {
    return "stty raw -echo 2>/dev/null; while read line; do printf '\\033[2J'; cat " +
           std::string(file) + "; printf '\\033[1;30m%s\\r\\n\\r\\n\\033[1;37m%22s%s' credit '' '" +
           std::string(kMenuPrompt) + "'; done";
  };

  using L = DoorOptions::Line;
  Side sides[] = {{"socket pair", 1.5, L::kSocket, false},
                  {"pseudo-terminal", 1.2, L::kPty, false},
                  {"TCP loopback", 1.5, L::kTcp, false},
                  {"socket pair, sysop's terminal attached", 3.0, L::kSocket, true},
                  {"socket pair, UTF-8 (3.1 MB)", 1.5, L::kSocket, false, true}};
  for (Side& side : sides) {
    DoorOptions door_options, cat_options;
    door_options.line = cat_options.line = side.line;
    door_options.sysop_terminal = side.sysop;
    if (side.utf8) door_options.environment = {"ZORPY_CHARSET=utf-8"};
    std::string script = cat_script(side.utf8 ? "ZORMENU.UTF8" : "ZORMENU.ANS");
    side.cat = std::make_unique<DoorProcess>("/bin/sh", node.path(),
                                             std::vector<std::string>{"-c", script},
                                             cat_options);
    side.door = std::make_unique<DoorProcess>(ZORPY_BINARY, node.path(),
                                              std::vector<std::string>{}, door_options);
    if (!ReachMenuPrompt(*side.door)) {
      std::fprintf(stderr, "%s: the door never reached the menu prompt\n", side.name);
      return 1;
    }
    side.door->ReadFor(300);
  }

  // Round 0 warms everything up and is not counted.
  for (int round = 0; round <= kRounds; ++round) {
    for (Side& side : sides) {
      const std::string& sent = side.utf8 ? utf8_art : art;
      double cat_time = KeyToPrompt(*side.cat, "\n", sent.size());
      if (cat_time < 0 || side.cat->received().find(sent) == std::string::npos) {
        std::fprintf(stderr, "%s: cat did not send the file and the prompt\n", side.name);
        return 1;
      }
      double cpu_before = side.door->CpuSeconds();
      double door_time = KeyToPrompt(*side.door, "?", sent.size());
      if (side.utf8 && side.door->received().find(utf8_art) == std::string::npos) {
        std::fprintf(stderr, "%s: the door did not send the art as UTF-8\n", side.name);
        return 1;
      }
      if (door_time < 0) {
        std::fprintf(stderr, "%s: the door did not show the file and the prompt\n", side.name);
        return 1;
      }
      // What the door does after the prompt (the sysop's screen) counts as
      // its processor time too.
      side.door->ReadFor(side.sysop ? 150 : 50);
      double cpu_ms = (side.door->CpuSeconds() - cpu_before) * 1000;
      if (round == 0) continue;
      side.cat_ms.push_back(cat_time);
      side.door_ms.push_back(door_time);
      side.ratios.push_back(door_time / cat_time);
      side.cpu_ms_per_mb.push_back(cpu_ms / (static_cast<double>(art.size()) / (1 << 20)));
    }
  }

  for (Side& side : sides) {
    double ratio = Median(side.ratios);
    std::printf("2 MB ANSI display file, key to prompt, %s: door %.1f ms (%.2f ms of "
                "processor per MB), cat %.1f ms; door/cat over %d rounds min %.2f median "
                "%.2f max %.2f (target median at most %.1f): %s\n",
                side.name, Median(side.door_ms), Median(side.cpu_ms_per_mb),
                Median(side.cat_ms), kRounds, Lowest(side.ratios), ratio,
                Highest(side.ratios), side.target, ratio <= side.target ? "ok" : "missed");
  }

  for (Side& side : sides) {
    if (side.door->PressUntilExit("q", 300, kBenchTimeoutMs) != 0) {
      std::fprintf(stderr, "%s: the door did not quit with exit code 0\n", side.name);
      return 1;
    }
  }
  return 0;
}
