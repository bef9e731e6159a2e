// Callers for tests of the real binary: answer the door's prompts as they
// appear on the line (or, for the sysop, on the terminal emulator's screen),
// in order, each within a timeout, so that no key is typed ahead into a
// purge. A prompt that never comes is recorded and every later step is
// skipped, so a test reads one clear failure.
#ifndef ZORPY_TESTING_TEST_CALLER_H_
#define ZORPY_TESTING_TEST_CALLER_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "testing/test_door_process.h"
#include "testing/test_screen.h"
#include "wall/one_liner_files.h"

namespace zorpy {

// Long enough for a door under the sanitizers on a busy machine.
inline constexpr int kPromptTimeoutMs = 30000;

inline constexpr std::string_view kCursorRequest = "\x1b[6n\b\b\b\b";
inline constexpr std::string_view kTitlePrompt = "ontinue]";
inline constexpr std::string_view kMenuPrompt = "Your Selection, ZoRpYbOy : ";
inline constexpr std::string_view kColourPrompt = "Choose a Color, ";
inline constexpr std::string_view kSavePrompt = "Save This ZoRpY/*/oNE \blInEr (";
inline constexpr std::string_view kAnonymousPrompt = "Save as \"Anonymous\"? (";
inline constexpr std::string_view kCentrePrompt = "Wish to Center Your ZoRpY/*/oNE \blInEr? (";
inline constexpr std::string_view kSavingPrompt = "Saving...";
inline constexpr std::string_view kReaderPrompt = "* Press Any Key *";
// The prompts of the page of earlier one-liners (ZORPY_HISTORY).
inline constexpr std::string_view kHistoryMorePrompt = "* Press Any Key for More *";
inline constexpr std::string_view kHistoryLastPrompt = "* Press Any Key to Return *";
inline constexpr std::string_view kQuitPrompt = "Press *ANY* Key to Quit: ";
inline constexpr std::string_view kLogOffQuestion = "Are you sure you want to LogOff? [";
inline constexpr std::string_view kLogOffPrompt = "Press Any Key to LogOff: ";

// A caller as the board tells the door of them.
struct BoardCall {
  std::string first_name = "JANE";
  std::string last_name = "DOE";
  int rate = 2400;    // 0 is local mode
  int minutes = 60;   // the time left
  int emulation = 1;  // what the board says the caller's terminal is
};

// DORINFO1.DEF for `call`, of Springfield, on The Demo Board: twelve lines,
// CR LF.
std::string DropFile(const BoardCall& call = {});

// One one-liner as the caller writes it.
struct Writing {
  std::string colour;  // as typed at the colour prompt, "" for the default
  std::string text;
  bool anonymous = false;
  bool centred = false;
};

// The entry a save of `writing` by `caller` makes.
OneLinerEntry EntryFor(const Writing& writing, std::string_view caller = "Jane Doe");

// A file's CR LF lines, with every digit as '#' so that times and dates
// compare; a last line without its line end is kept too.
std::vector<std::string> UntimedLines(std::string_view bytes);

// The characters of well-formed UTF-8 (no overlong forms), or nullopt.
std::optional<std::u32string> DecodeUtf8(std::string_view bytes);

// A caller reads only their own door's line, so the callers of several doors
// can each run on a thread of their own, as visits on several nodes at once.
class Caller {
 public:
  explicit Caller(DoorProcess& door) : door_(door) {}

  // Waits for `text` on the line after everything waited for so far.
  bool Expect(std::string_view text, int timeout_ms = kPromptTimeoutMs);
  // Waits for `prompt`, then types `keys`.
  bool Answer(std::string_view prompt, std::string_view keys);
  // Answers the cursor request as an ANSI terminal, then the title.
  bool ArriveWithAnsi();
  // Lets the request go unanswered, then answers the title.
  bool ArrivePlain();
  // From the menu prompt: W and the whole composer, up to the menu again.
  bool Write(const Writing& writing);
  // From the menu prompt: R, then a key at the reader's prompt.
  bool Read();
  // Read, then a key at each of the `screens` screens of the page of
  // earlier one-liners that follows it.
  bool ReadWithHistory(int screens);
  // From the menu prompt: Q and a key at the quit screen.
  bool Quit();
  // From the menu prompt: L, Y and a key at the log-off screen.
  bool LogOff();

  // Where the line's text was last found: what follows it is new.
  size_t mark() const { return mark_; }
  // The first step that failed, or empty.
  const std::string& failure() const { return failure_; }

 private:
  DoorProcess& door_;
  size_t mark_ = 0;
  std::string failure_;
};

// The sysop at the terminal: waits for texts on the emulator's screen,
// which is fed with everything the door drew, and types on the keyboard.
// `local` says whose bytes the screen shows: the door's standard output (a
// local visit on a pseudo-terminal) or the sysop's terminal beside a caller.
class Sysop {
 public:
  Sysop(DoorProcess& door, bool local) : door_(door), local_(local) {}

  // Waits until the screen shows `text`.
  bool Sees(std::string_view text, int timeout_ms = kPromptTimeoutMs);
  // Waits until the screen shows `prompt`, then types `keys`.
  bool Answer(std::string_view prompt, std::string_view keys);
  // The screen as it is now, after everything read so far.
  const TestScreen& screen();
  const std::string& failure() const { return failure_; }

 private:
  DoorProcess& door_;
  bool local_;
  TestScreen screen_;
  std::string failure_;
};

}  // namespace zorpy

#endif  // ZORPY_TESTING_TEST_CALLER_H_
