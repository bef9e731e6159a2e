/*
 * Builds a line key by key: GetKey supplies a key, the loop filters it, and the switch changes the
 * kept text and sends the matching echo through OutText. The text and the screens are changed side
 * by side, so an edit that touches one must touch the other. The filter has two forms, since a
 * full line takes only keys that shorten or end it.
 */
#include "io/line_input.h"

#include <algorithm>
#include <string_view>

#include "io/char_codes.h"
#include "io/console_output.h"
#include "io/key_input.h"
#include "io/text.h"

namespace zorpy {

namespace {

// Accepted whatever InputChars holds, so a narrow set of characters cannot lock the caller out of
// Enter or Backspace.
constexpr std::string_view kEditingKeys = "\x08\x09\x0d\x18\x19\x7f";
constexpr int kMostTabSpaces = 5;

// TAB is missing here because a full line has no place left for a space.
bool EditsAFullLine(uint8_t key) {
  return key == kBs || key == kDel || key == kCr || key == kCtrlX || key == kCtrlY;
}

// Appends what still fits in the line's 80 bytes.
void Append(std::string& line, std::string_view text) {
  // The inner minimum keeps the unsigned subtraction from wrapping; at 80 bytes it leaves 0 and
  // nothing is added.
  line.append(text.substr(0, kLineWidth - std::min(line.size(), kLineWidth)));
}

void DropLast(Layer& io, std::string& line) {
  line.pop_back();
  EraseChars(io, 1);
}

}  // namespace

void EraseChars(Layer& io, int n) {
  OutText(io, RepeatText("\b", n) + RepeatText(" ", n) + RepeatText("\b", n));
}

std::string InputLine(Layer& io, int16_t maximum, bool upper_case) {
  std::string line = Fit(io.line_input.PreTyped, kLineWidth);
  io.line_input.PreTyped.clear();
  // A line taken over longer than the maximum counts as full as well.
  auto full = [&] { return static_cast<int64_t>(line.size()) >= maximum; };
  bool done = false;
  while (!done && io.state.Running) {
    uint8_t key = 0;
    if (full()) {
      do {
        key = GetKey(io);
      } while (!EditsAFullLine(key) && io.state.Running);
    } else {
      std::string accepted = std::string(kEditingKeys) + io.line_input.InputChars;
      for (;;) {
        key = GetKey(io);
        // Comes before the test against InputChars, so a set of capitals alone still takes small
        // letters.
        if (upper_case) key = UpperKey(key);
        if (HasChar(key, accepted) || !io.state.Running) break;
      }
    }
    if (!io.state.Running) break;

    switch (key) {
      case kBs:
      case kDel:
        if (!line.empty()) DropLast(io, line);
        break;
      case kTab: {
        // With a maximum of 5 and 2 characters typed this gives 3 spaces; with 20 places left it
        // gives 5. It is at least 1, since a full line never gets here.
        int places = std::min<int>(maximum - static_cast<int>(line.size()),
                                   kMostTabSpaces);
        std::string spaces = RepeatText(" ", places);
        OutText(io, spaces);
        Append(line, spaces);
        break;
      }
      case kCr:
        done = true;
        break;
      case kCtrlX:
        EraseChars(io, static_cast<int>(line.size()));
        line.clear();
        break;
      case kCtrlY:
        while (!line.empty() && line.back() != ' ') DropLast(io, line);
        // The loop stops at a space, which goes as well: "HELLO WORLD" becomes "HELLO".
        if (!line.empty()) DropLast(io, line);
        break;
      default: {
        uint8_t echo = io.line_input.EchoChar != 0 ? io.line_input.EchoChar : key;
        OutText(io, std::string(1, static_cast<char>(echo)));
        // Keeps the key itself, not the echo, so a masked line still returns what was typed.
        Append(line, std::string(1, static_cast<char>(key)));
      }
    }
  }
  return line;
}

}  // namespace zorpy
