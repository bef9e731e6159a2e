// The first step of writing a one-liner: a screen of the fifteen colours, as
// sample blocks and a numbered list, and a one- or two-digit choice read with
// InputLine. An empty entry takes bright white; an entry not in the table
// draws the screen again.
#ifndef ZORPY_WALL_COLOUR_PICKER_H_
#define ZORPY_WALL_COLOUR_PICKER_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "io/layer.h"

namespace zorpy {

struct ColourChoice {
  std::string_view entry;       // as typed
  uint8_t TextColour;           // the colour number on screen
  std::string_view AnsiColour;  // ahead of the text in ZORPY1.ANS
};

// Every accepted entry; an entry is compared as typed. Single digits stand
// for 1 to 9 only. Colour 15 has two sequences: one when "15" is typed, one
// for the empty entry, the default.
inline constexpr ColourChoice ColourChoices[] = {
    {"01", 1, "\x1b[0;34m"},    {"1", 1, "\x1b[0;34m"},
    {"02", 2, "\x1b[0;32m"},    {"2", 2, "\x1b[0;32m"},
    {"03", 3, "\x1b[0;36m"},    {"3", 3, "\x1b[0;36m"},
    {"04", 4, "\x1b[0;31m"},    {"4", 4, "\x1b[0;31m"},
    {"05", 5, "\x1b[0;35m"},    {"5", 5, "\x1b[0;35m"},
    {"06", 6, "\x1b[0;33m"},    {"6", 6, "\x1b[0;33m"},
    {"07", 7, "\x1b[0m"},       {"7", 7, "\x1b[0m"},
    {"08", 8, "\x1b[0;1;30m"},  {"8", 8, "\x1b[0;1;30m"},
    {"09", 9, "\x1b[0;1;34m"},  {"9", 9, "\x1b[0;1;34m"},
    {"10", 10, "\x1b[0;1;32m"}, {"11", 11, "\x1b[0;1;36m"},
    {"12", 12, "\x1b[0;1;31m"}, {"13", 13, "\x1b[0;1;35m"},
    {"14", 14, "\x1b[0;1;33m"}, {"15", 15, "\x1b[0;1m"},
    {"", 15, "\x1b[0;37;1m"},
};

struct PickedColour {
  uint8_t TextColour;
  std::string AnsiColour;
};

PickedColour PickColour(Layer& io);

// The choice the picker makes for `number` typed as its digits (1 to 15),
// or for the empty entry, its default, when `number` is 0; as the empty
// entry for any other number.
PickedColour ColourOfNumber(int number);

}  // namespace zorpy

#endif  // ZORPY_WALL_COLOUR_PICKER_H_
