// A caller on the real binary's line, for tests of the door as boards run it:
// a visit taken one prompt at a time, each step waiting (bounded) for the
// door's prompt before its keys go out, so that no key is typed ahead into
// a purge. Several callers can be stepped in turn, as visits on several nodes
// at once.
#ifndef ZORPY_TEST_CALLER_H_
#define ZORPY_TEST_CALLER_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "host/test_door_process.h"

namespace zorpy {

inline constexpr int kCallerTimeoutMs = 20000;

// A drop file as a board with one directory per node writes it: 13 lines,
// CR LF, port COM1 at 57600, graphics 2 and 546 minutes.
std::string BoardDropFile(std::string_view first_name, std::string_view last_name);

// One prompt and the caller's answer to it. An empty `prompt` answers at
// once; an empty `answer` only waits. With `press`, that key goes every few
// hundred milliseconds until the prompt comes.
struct CallerStep {
  std::string prompt;
  std::string answer;
  std::string press;
};

// From the first byte to the menu prompt: the terminal answers the cursor
// request as an ANSI terminal does, and a key goes whenever the door waits
// for one before the menu.
std::vector<CallerStep> ToTheMenu();
// At the menu: W, colour 14, `text` and Enter, save it, signed or
// anonymous, not centred, then the key after "Saving...", to the menu prompt
// again. Enter is CR, as a terminal sends it.
std::vector<CallerStep> WriteOneLiner(std::string_view text, bool anonymous);
// At the menu: R, and a key after the one-liner, to the menu prompt again.
std::vector<CallerStep> ReadTheOneLiner();
// At the menu: Q.
std::vector<CallerStep> Quit();

class Caller {
 public:
  Caller(DoorProcess& door, std::vector<CallerStep> steps)
      : door_(door), steps_(std::move(steps)) {}

  // More steps after those given.
  void Then(std::vector<CallerStep> steps);
  // Waits for the next step's prompt and answers it; false when the prompt
  // did not come in time.
  bool Step();
  bool Done() const { return next_ >= steps_.size(); }
  // The prompt the caller waits for now, for a failure message.
  std::string Waiting() const;
  // Takes every step, then keeps pressing a key until the door ends; its
  // exit code, or -1.
  int Finish();

 private:
  DoorProcess& door_;
  std::vector<CallerStep> steps_;
  size_t next_ = 0;
  size_t seen_ = 0;  // received() up to here holds the prompts answered
};

// Steps all callers in turn, one prompt each, until every one is done; false
// when one of them waits in vain.
bool StepTogether(std::vector<Caller*> callers);

}  // namespace zorpy

#endif  // ZORPY_TEST_CALLER_H_
