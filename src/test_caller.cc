/*
 * Plays scripted callers against a real door process. The script builders return lists of steps, a
 * Caller works through its list one prompt at a time, and StepTogether takes several callers round
 * by round. A Caller carries its place in the script and in the received bytes from one step to
 * the next.
 */
#include "test_caller.h"

#include <utility>

namespace zorpy {

namespace {
constexpr int kPressEveryMs = 300;
constexpr std::string_view kMenuPrompt = "Your Selection, ZoRpYbOy : ";
}  // namespace

std::string BoardDropFile(std::string_view first_name, std::string_view last_name) {
  std::string bytes;
  for (std::string_view line :
       {std::string_view("ZORPY TEST BOARD"), std::string_view("SAM"), std::string_view("SYSOP"),
        std::string_view("COM1"), std::string_view("57600"), std::string_view("0"), first_name,
        last_name, std::string_view("SPRINGFIELD"), std::string_view("2"), std::string_view("30"),
        std::string_view("546"), std::string_view("-1")}) {
    (bytes += line) += "\r\n";
  }
  return bytes;
}

std::vector<CallerStep> ToTheMenu() {
  return {
      {"\x1b[6n", "\x1b[12;40R", ""},
      {"ANSi Detected!", "", ""},
      {std::string(kMenuPrompt), "", " "},
  };
}

std::vector<CallerStep> WriteOneLiner(std::string_view text, bool anonymous) {
  // The first step has no prompt because the script before it has already consumed the menu
  // prompt; waiting for it again would time out.
  return {
      {"", "w", ""},
      {"Choose a Color, ", "14\r", ""},
      {"Characters in Length", std::string(text) + "\r", ""},
      {"Save This ZoRpY", "y", ""},
      {"Save as \"Anonymous\"? (", anonymous ? "y" : "n", ""},
      {"Wish to Center", "n", ""},
      {"[Press Any Key]: ", " ", ""},
      {std::string(kMenuPrompt), "", ""},
  };
}

std::vector<CallerStep> ReadTheOneLiner() {
  return {
      {"", "r", ""},
      {"* Press Any Key *", " ", ""},
      {std::string(kMenuPrompt), "", ""},
  };
}

std::vector<CallerStep> Quit() { return {{"", "q", ""}}; }

void Caller::Then(std::vector<CallerStep> steps) {
  for (CallerStep& step : steps) steps_.push_back(std::move(step));
}

bool Caller::Step() {
  if (Done()) return true;
  const CallerStep& step = steps_[next_];
  if (!step.prompt.empty()) {
    bool came = step.press.empty() ? door_.ReadUntil(step.prompt, kCallerTimeoutMs, seen_)
                                   : door_.PressUntil(step.press, step.prompt, kPressEveryMs,
                                                      kCallerTimeoutMs, seen_);
    if (!came) return false;
    // The next search starts after this prompt. The menu prompt ends several scripts, so without
    // the move a later wait would be met at once by an earlier copy and its keys would go too
    // soon.
    seen_ = door_.received().find(step.prompt, seen_) + step.prompt.size();
  }
  if (!step.answer.empty()) door_.Send(step.answer);
  ++next_;
  return true;
}

std::string Caller::Waiting() const {
  return Done() ? "nothing" : "\"" + steps_[next_].prompt + "\"";
}

int Caller::Finish() {
  while (!Done()) {
    if (!Step()) return -1;
  }
  return door_.PressUntilExit(" ", kPressEveryMs, kCallerTimeoutMs).value_or(-1);
}

bool StepTogether(std::vector<Caller*> callers) {
  for (bool more = true; more;) {
    more = false;
    for (Caller* caller : callers) {
      if (!caller->Step()) return false;
      // Step returns true for a caller already done, so scripts of different lengths can share the
      // rounds.
      more = more || !caller->Done();
    }
  }
  return true;
}

}  // namespace zorpy
