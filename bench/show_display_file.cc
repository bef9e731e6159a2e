// What a caller lives through when the door shows a big ANSI menu screen
// (ZORMENU.ANS of generated ANSI art): from the key that asks for it to the
// prompt after it, read as fast as the caller can. The real binary runs on
// a socket pair, on a pseudo-terminal handed over cooked as boards do, on
// TCP over loopback, with a 16 MB file, with a file whose colours never
// settle (no code resets them, so the sysop's model must know them before
// the prompt), with a sysop's terminal attached (a pseudo-terminal this side
// reads) and to a caller who gets UTF-8 (ZORPY_CHARSET=utf-8).
//
// Beside each run its peers on the same kind of line, sending the same bytes
// for each key: a resident program that copies the file with read and write
// (bench/resident_copy.c), the same handing it to the kernel with sendfile,
// and cat, started for every key by a shell as a board's script would. The
// rounds are interleaved, so that the machine's load falls on all alike;
// each round's ratio is printed as min, median and max, with the door's
// processor time per MB. With the sysop's terminal, the door's time is also
// taken to the moment it is ready for the next key (its drawing done): a
// second key sent as soon as the prompt has come, timed to the start of the
// screen it brings.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "bench_visit.h"

namespace {

constexpr int kRounds = 15;
constexpr std::string_view kArtEnd = "\x1b[0m -- end of the bench art --\r\n";
constexpr std::string_view kUnsettledEnd = " -- end of the bench art --\r\n";
// What the door sends after the menu file, up to its prompt.
const std::string kAfterFile = std::string("\x1b[1;30m") + "credit\r\n\r\n\x1b[1;37m" +
                               std::string(22, ' ') + std::string(zorpy::kMenuPrompt);

// ANSI art as drawing programs save it: 80-column rows of shading and block
// characters in runs of one colour, colour changes between the runs (bold,
// foreground, sometimes background), cursor-forward codes over blank
// stretches, CR LF at the end of each row. Busy rows run past 255 bytes.
// Unsettled art never resets the colours (no 0, 7 or 8), nor at its end.
std::string AnsiArt(size_t size, bool unsettled) {
  std::mt19937 random(7);
  auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  static constexpr unsigned char kShades[] = {176, 177, 178, 219, 220, 223, 221, 222, 254, ' '};
  std::string_view end = unsettled ? kUnsettledEnd : kArtEnd;
  std::string_view plain = unsettled ? "" : "0;";
  std::string art;
  art.reserve(size + 256);
  art += unsettled ? "\x1b[2J" : "\x1b[0m\x1b[2J";
  while (art.size() + end.size() < size) {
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
          art += "\x1b[" + std::string(pick(2) ? "1;" : plain) + std::to_string(30 + pick(8)) +
                 ";" + std::to_string(40 + pick(8)) + "m";
          break;
        default:
          art += "\x1b[" + std::string(pick(2) ? "1;" : plain) + std::to_string(30 + pick(8)) +
                 "m";
      }
      char shade = static_cast<char>(kShades[pick(sizeof kShades)]);
      art.append(static_cast<size_t>(run), shade);
      column += run;
    }
    art += "\r\n";
  }
  art.resize(std::min(art.size(), size - end.size()));
  return art + std::string(end);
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

// As KeyToPrompt, and then the same key again at once: the time from the
// first key until the second screen's first bytes (`start_of_screen`) come,
// which the door sends only once it is ready for a key. Reads on to the
// second prompt. Negative when something did not come.
double KeyToReady(zorpy::DoorProcess& process, std::string_view key, size_t size,
                  std::string_view start_of_screen, double* to_prompt) {
  using namespace zorpy;
  process.Forget();
  auto start = std::chrono::steady_clock::now();
  process.Send(key);
  if (!process.ReadUntil(kMenuPrompt, kBenchTimeoutMs, size) || process.received().size() < size)
    return -1;
  *to_prompt = MsSince(start);
  size_t prompt_end = process.received().find(kMenuPrompt, size) + kMenuPrompt.size();
  process.Send(key);
  if (!process.ReadUntil(start_of_screen, kBenchTimeoutMs, prompt_end)) return -1;
  double ready = MsSince(start);
  if (!process.ReadUntil(kMenuPrompt, kBenchTimeoutMs, prompt_end + size)) return -1;
  return ready;
}

enum Peer { kCopy, kSendfile, kCat, kPeers };
constexpr const char* kPeerNames[kPeers] = {"resident copy", "sendfile", "cat"};

struct Figures {
  std::vector<double> ms, ratios;
};

// One kind of line and file: the door and its peers on it, and what each
// round measured.
struct Side {
  const char* name;
  zorpy::DoorOptions::Line line;
  int art;  // which of the files: 0 the 2 MB art, 1 16 MB, 2 unsettled
  bool sysop = false;
  bool utf8 = false;
  Peer against = kCopy;  // the peer the target is set against
  double target = 1.5;
  // Targets kept from before the resident peers, against cat, printed too.
  double cat_target = 0;
  std::unique_ptr<zorpy::DoorProcess> door{}, peers[kPeers]{};
  std::vector<double> door_ms{}, ready_ms{}, cpu_ms_per_mb{};
  Figures peer[kPeers]{}, ready[kPeers]{};
};


void PrintRatios(const char* what, const std::vector<double>& ratios, double target) {
  double median = zorpy::Median(ratios);
  std::printf("  %s over %d rounds: min %.2f median %.2f max %.2f", what, kRounds,
              zorpy::Lowest(ratios), median, zorpy::Highest(ratios));
  if (target > 0)
    std::printf(" (target median at most %.1f): %s", target, median <= target ? "ok" : "missed");
  std::printf("\n");
}

}  // namespace

int main() {
  using namespace zorpy;
  struct Art {
    const char* what;
    size_t size;
    bool unsettled;
    TempDir node;
    std::string bytes, utf8;
  } arts[] = {{"2 MB", 2u << 20, false, {}, {}, {}},
              {"16 MB", 16u << 20, false, {}, {}, {}},
              {"2 MB unsettled", 2u << 20, true, {}, {}, {}}};
  for (Art& art : arts) {
    art.node.Write("DORINFO1.DEF", kDropFile);
    art.bytes = AnsiArt(art.size, art.unsettled);
    art.node.Write("ZORMENU.ANS", art.bytes);
    // The art as a UTF-8 caller gets it, made by iconv (in every libc).
    if (std::system(("iconv -f CP437 -t UTF-8 '" + art.node.path() + "/ZORMENU.ANS' > '" +
                     art.node.path() + "/ZORMENU.UTF8'")
                        .c_str()) != 0) {
      std::fprintf(stderr, "iconv could not turn the art into UTF-8\n");
      return 1;
    }
    art.utf8 = art.node.Read("ZORMENU.UTF8");
  }
  auto cat_script = [](const char* file) {
    // The shell puts a terminal in raw mode as the door does, so that both
    // send the bytes unchanged; on a socket stty fails and says nothing.
    return "stty raw -echo 2>/dev/null; while read line; do printf '\\033[2J'; cat " +
           std::string(file) + "; printf '\\033[1;30m%s\\r\\n\\r\\n\\033[1;37m%22s%s' credit '' '" +
           std::string(kMenuPrompt) + "'; done";
  };

  using L = DoorOptions::Line;
  Side sides[] = {
      {.name = "socket pair", .line = L::kSocket, .art = 0, .cat_target = 1.5},
      {.name = "pseudo-terminal", .line = L::kPty, .art = 0, .target = 1.2, .cat_target = 1.2},
      {.name = "TCP loopback", .line = L::kTcp, .art = 0, .cat_target = 1.5},
      {.name = "socket pair, 16 MB", .line = L::kSocket, .art = 1},
      {.name = "socket pair, colours never settled", .line = L::kSocket, .art = 2},
      {.name = "TCP loopback, colours never settled", .line = L::kTcp, .art = 2},
      {.name = "socket pair, sysop's terminal attached",
       .line = L::kSocket,
       .art = 0,
       .sysop = true,
       .against = kCat,
       .target = 2.0,
       .cat_target = 3.0},
      {.name = "socket pair, UTF-8 (3.1 MB)",
       .line = L::kSocket,
       .art = 0,
       .utf8 = true,
       .cat_target = 1.5},
  };
  // ZORPY_BENCH_ONLY=TEXT measures only the sides whose name holds TEXT.
  const char* only = std::getenv("ZORPY_BENCH_ONLY");
  auto skipped = [only](const Side& side) {
    return only && std::string_view(side.name).find(only) == std::string_view::npos;
  };
  for (Side& side : sides) {
    if (skipped(side)) continue;
    Art& art = arts[side.art];
    DoorOptions door_options, peer_options;
    door_options.line = peer_options.line = side.line;
    door_options.sysop_terminal = side.sysop;
    if (side.utf8) door_options.environment = {"ZORPY_CHARSET=utf-8"};
    const char* file = side.utf8 ? "ZORMENU.UTF8" : "ZORMENU.ANS";
    side.peers[kCat] = std::make_unique<DoorProcess>(
        "/bin/sh", art.node.path(), std::vector<std::string>{"-c", cat_script(file)},
        peer_options);
    side.peers[kCopy] = std::make_unique<DoorProcess>(
        ZORPY_RESIDENT_COPY, art.node.path(), std::vector<std::string>{"copy", file, kAfterFile},
        peer_options);
    side.peers[kSendfile] = std::make_unique<DoorProcess>(
        ZORPY_RESIDENT_COPY, art.node.path(),
        std::vector<std::string>{"sendfile", file, kAfterFile}, peer_options);
    side.door = std::make_unique<DoorProcess>(ZORPY_BINARY, art.node.path(),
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
      if (skipped(side)) continue;
      const Art& art = arts[side.art];
      const std::string& sent = side.utf8 ? art.utf8 : art.bytes;
      double peer_ms[kPeers];
      for (int p = 0; p < kPeers; ++p) {
        peer_ms[p] = KeyToPrompt(*side.peers[p], "\n", sent.size());
        if (peer_ms[p] < 0 || side.peers[p]->received().find(sent) == std::string::npos) {
          std::fprintf(stderr, "%s: %s did not send the file and the prompt\n", side.name,
                       kPeerNames[p]);
          return 1;
        }
      }
      double cpu_before = side.door->CpuSeconds();
      double door_ms = 0, ready_ms = 0;
      if (side.sysop) {
        ready_ms = KeyToReady(*side.door, "?", sent.size(), std::string_view(sent).substr(0, 64),
                              &door_ms);
        if (ready_ms < 0) door_ms = -1;
      } else {
        door_ms = KeyToPrompt(*side.door, "?", sent.size());
      }
      if (door_ms < 0 || side.door->received().find(sent) == std::string::npos) {
        std::fprintf(stderr, "%s: the door did not show the file and the prompt\n", side.name);
        return 1;
      }
      // What the door does after the prompt (the sysop's screen) counts as
      // its processor time too.
      side.door->ReadFor(side.sysop ? 150 : 50);
      double cpu_ms = (side.door->CpuSeconds() - cpu_before) * 1000;
      if (side.sysop) cpu_ms /= 2;  // two screens were shown
      if (round == 0) continue;
      side.door_ms.push_back(door_ms);
      side.cpu_ms_per_mb.push_back(cpu_ms / (static_cast<double>(art.bytes.size()) / (1 << 20)));
      for (int p = 0; p < kPeers; ++p) {
        side.peer[p].ms.push_back(peer_ms[p]);
        side.peer[p].ratios.push_back(door_ms / peer_ms[p]);
        if (side.sysop) side.ready[p].ratios.push_back(ready_ms / peer_ms[p]);
      }
      if (side.sysop) side.ready_ms.push_back(ready_ms);
    }
  }

  for (Side& side : sides) {
    if (skipped(side)) continue;
    const Art& art = arts[side.art];
    std::printf("%s ANSI display file, key to prompt, %s: door %.1f ms (%.2f ms of processor "
                "per MB), resident copy %.1f ms, sendfile %.1f ms, cat %.1f ms\n",
                art.what, side.name, Median(side.door_ms), Median(side.cpu_ms_per_mb),
                Median(side.peer[kCopy].ms), Median(side.peer[kSendfile].ms),
                Median(side.peer[kCat].ms));
    for (int p = 0; p < kPeers; ++p) {
      std::string what = std::string("door/") + kPeerNames[p];
      double target = p == kCat ? side.cat_target : p == side.against ? side.target : 0;
      PrintRatios(what.c_str(), side.peer[p].ratios, target);
    }
    if (side.sysop) {
      std::printf("  until the door is ready for the next key (its drawing done): %.1f ms\n",
                  Median(side.ready_ms));
      for (int p = 0; p < kPeers; ++p) {
        std::string what = std::string("ready/") + kPeerNames[p];
        PrintRatios(what.c_str(), side.ready[p].ratios, p == side.against ? side.target : 0);
      }
    }
  }

  for (Side& side : sides) {
    if (skipped(side)) continue;
    if (side.door->PressUntilExit("q", 300, kBenchTimeoutMs) != 0) {
      std::fprintf(stderr, "%s: the door did not quit with exit code 0\n", side.name);
      return 1;
    }
  }
  return 0;
}
