// zorpy-wall ibol on an echo area of none, 1,000 and 10,000 other boards'
// posts, all new, beside a wall with ten of its own one-liners to post: the
// real binary, from its start to its end, the median of a few rounds, each
// on fresh copies of the same wall and area. What a post costs beyond the
// run without any must be about the same for 1,000 and 10,000, the run
// growing in a straight line with the posts. A last side has a 100 MB
// message among 1,000 posts, which costs no more than a small one.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_visit.h"
#include "tool/ibol_post.h"
#include "tool/stored_message.h"
#include "wall/history_file.h"

namespace {

namespace fs = std::filesystem;

constexpr int kRounds = 7;
// A post of 10,000 costs at most this many times one of 1,000: a straight
// line, give or take the machine's noise; and the 100 MB message as much.
constexpr double kTargetRatio = 1.5;

std::string Post(int n) {
  zorpy::StoredMessage m;
  m.from = "Author " + std::to_string(n);
  m.to = "IBBS1LINE";
  m.subject = "InterBBS Oneliner";
  m.date_time = "22 Dec 26  20:00:00";
  m.attribute = zorpy::kAttributeSent;
  m.text = "\x01MSGID: 21:3/110 " + std::to_string(10000000 + n) + "\r\x01" "CHRS: CP437 2\r" +
           "Author: |11Author " + std::to_string(n) + "\rSource: |09Far Board\r" +
           "Oneliner: |14The one-liner number " + std::to_string(n) + " from far away\r" +
           "--- \r * Origin: Far (21:3/110)\rSEEN-BY: 1/100 3/110\r\x01PATH: 3/110\r";
  return zorpy::StoredMessageBytes(m);
}

// A wall and an area made once, copied afresh for every round.
struct Setup {
  Setup(int posts, bool huge) {
    fs::create_directory(source.path() + "/wall");
    fs::create_directory(source.path() + "/area");
    std::vector<zorpy::HistoryRecord> own;
    for (uint32_t serial = 1; serial <= 10; ++serial) {
      zorpy::HistoryRecord r;
      r.time = 1798000000 + serial;
      r.serial = serial;
      r.board = "The Demo Board";
      r.author = "Jane Doe";
      r.text = "Saved here, number " + std::to_string(serial);
      r.id = zorpy::HistoryRecordId(r);
      own.push_back(r);
    }
    source.Write("wall/ZORPY1.HIS", zorpy::HistoryFileBytes(own));
    for (int n = 2; n < posts + 2; ++n) source.Write("area/" + std::to_string(n) + ".msg", Post(n));
    if (huge) {
      int fd = open((source.path() + "/area/" + std::to_string(posts + 2) + ".msg").c_str(),
                    O_WRONLY | O_CREAT, 0644);
      if (fd < 0 || ftruncate(fd, 100 << 20) != 0) std::abort();
      close(fd);
    }
  }

  // One run on fresh copies; its milliseconds, or a negative number.
  double Round() {
    zorpy::TempDir copy;
    fs::copy(source.path(), copy.path(), fs::copy_options::recursive);
    zorpy::DoorOptions options;
    auto start = std::chrono::steady_clock::now();
    zorpy::DoorProcess tool(ZORPY_WALL_BINARY, copy.path() + "/wall",
                            {"ibol", "--area", copy.path() + "/area", "--address", "21:1/100",
                             "--origin", "Bench", "--board", "Bench Board"},
                            options);
    if (tool.WaitForExit(zorpy::kBenchTimeoutMs * 6) != 0) return -1;
    return zorpy::MsSince(start);
  }

  zorpy::TempDir source;
};

double Median(Setup& setup) {
  std::vector<double> rounds;
  for (int i = 0; i < kRounds; ++i) {
    double ms = setup.Round();
    if (ms < 0) {
      std::printf("ibol run failed\n");
      std::exit(1);
    }
    rounds.push_back(ms);
  }
  return zorpy::Median(rounds);
}

}  // namespace

int main() {
  Setup none(0, false), small(1000, false), large(10000, false), huge(1000, true);
  double none_ms = Median(none), small_ms = Median(small), large_ms = Median(large),
         huge_ms = Median(huge);
  // What the posts cost beyond the start-up and the ten posts out.
  double small_each = (small_ms - none_ms) / 1000 * 1000, large_each = (large_ms - none_ms) / 10;
  std::printf("zorpy-wall ibol, %d rounds each, median:\n", kRounds);
  std::printf("  no posts in:   %7.1f ms (start, the history, ten posts out)\n", none_ms);
  std::printf("  1,000 posts:   %7.1f ms, %5.1f us a post beyond that\n", small_ms, small_each);
  std::printf("  10,000 posts:  %7.1f ms, %5.1f us a post beyond that (%.2fx; target at most "
              "%.1fx: %s)\n",
              large_ms, large_each, large_each / small_each, kTargetRatio,
              large_each / small_each <= kTargetRatio ? "ok" : "missed");
  std::printf("  1,000 posts and a 100 MB message: %7.1f ms (%.2fx without it; target at most "
              "%.1fx: %s)\n",
              huge_ms, huge_ms / small_ms, kTargetRatio,
              huge_ms / small_ms <= kTargetRatio ? "ok" : "missed");
  return 0;
}
