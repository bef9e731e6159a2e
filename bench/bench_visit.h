// What the benchmarks share: a node directory whose drop file puts an ANSI
// caller on a socket, the way from start-up to the menu prompt (for one door
// or many at once), and the median of a few rounds. Each benchmark is a program of its own in bench/.
#ifndef ZORPY_BENCH_BENCH_VISIT_H_
#define ZORPY_BENCH_BENCH_VISIT_H_

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string_view>
#include <vector>

#include "testing/test_door_process.h"
#include "testing/test_temp_dir.h"

namespace zorpy {

inline constexpr int kBenchTimeoutMs = 20000;
inline constexpr std::string_view kMenuPrompt = "Your Selection, ZoRpYbOy : ";
inline constexpr std::string_view kDropFile =
    "THE DEMO BOARD\r\nJOHN\r\nSYSOP\r\nCOM1\r\n38400\r\n0\r\nJANE\r\nDOE\r\n"
    "SPRINGFIELD\r\n1\r\n100\r\n60\r\n";

// Answers the ANSI request and presses a key for each screen that waits
// before the menu, until its prompt shows; false when it never does.
inline bool ReachMenuPrompt(DoorProcess& door) {
  if (!door.ReadUntil("\x1b[6n", kBenchTimeoutMs)) return false;
  door.Send("\x1b[12;40R");
  auto start = std::chrono::steady_clock::now();
  while (!door.ReadUntil(kMenuPrompt, 1000)) {
    if (std::chrono::steady_clock::now() - start > std::chrono::milliseconds(kBenchTimeoutMs))
      return false;
    door.Send(" ");
  }
  return true;
}

// The composer's screens from the menu to the key after "Saving...": the
// keys sent once the previous step's text has arrived, and what the door
// shows when it waits again. The save is made on the key after the last.
struct ComposeStep {
  std::string_view keys;
  std::string_view text;
};
inline constexpr ComposeStep kCompose[] = {
    {"w", "Choose a Color, "},
    {"12\r", "Up to 78 Characters in Length"},
    {"A one-liner for the bench, saved with care.\r", "Save This ZoRpY/*/oNE "},
    {"y", "Save as \"Anonymous\"? ("},
    {"n", "Wish to Center Your ZoRpY/*/oNE "},
    {"n", "[Press Any Key]: "},
};

// From the menu prompt to the key that saves; false when a screen never came.
inline bool ComposeToSave(DoorProcess& door) {
  for (const ComposeStep& step : kCompose) {
    door.Forget();
    door.Send(step.keys);
    if (!door.ReadUntil(step.text, kBenchTimeoutMs)) return false;
  }
  door.Forget();
  return true;
}

inline double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  size_t n = values.size();
  return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The least and the greatest of a few rounds' figures (not empty).
inline double Lowest(const std::vector<double>& values) {
  return *std::min_element(values.begin(), values.end());
}
inline double Highest(const std::vector<double>& values) {
  return *std::max_element(values.begin(), values.end());
}

inline double MsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

// Brings many doors started at once to their menu prompts, as callers all
// arriving together: each answer to the ANSI request goes out before any
// door gives up waiting for it, then a key now and then for every door not
// yet at its prompt, then time for a stray key ("Huh?") to have brought the
// prompt back. False, with the reason on standard error, when one never gets
// there.
inline bool BringAllToMenuPrompt(std::vector<std::unique_ptr<DoorProcess>>& doors) {
  for (auto& door : doors) {
    if (!door->ReadUntil("\x1b[6n", kBenchTimeoutMs)) {
      std::fprintf(stderr, "a door never asked for ANSI\n");
      return false;
    }
    door->Send("\x1b[12;40R");
  }
  std::vector<bool> at_prompt(doors.size(), false);
  auto start = std::chrono::steady_clock::now();
  for (size_t left = doors.size(); left > 0;) {
    if (MsSince(start) > 6 * kBenchTimeoutMs) {
      std::fprintf(stderr, "%zu doors never reached the menu prompt\n", left);
      return false;
    }
    for (size_t i = 0; i < doors.size(); ++i) {
      if (at_prompt[i]) continue;
      if (doors[i]->ReadUntil(kMenuPrompt, 1)) {
        at_prompt[i] = true;
        --left;
      } else {
        doors[i]->Send(" ");
      }
    }
    doors.front()->ReadFor(300);
  }
  return true;
}

}  // namespace zorpy

#endif  // ZORPY_BENCH_BENCH_VISIT_H_
