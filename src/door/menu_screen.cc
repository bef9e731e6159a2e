/*
 * Clears the screen, leaves two empty rows and draws the menu in one of two forms, chosen by the
 * layer's Emulation: kAnsi gets colour codes and cursor moves, any other value gets spaces and
 * plain text. Both forms take their commands from one table, so the wording stays the same in
 * each. It only draws and reads no key.
 */
#include "door/menu_screen.h"

#include <string>

#include "io/char_codes.h"
#include "io/coded_output.h"
#include "io/console_output.h"
#include "io/product.h"

namespace zorpy {

namespace {


std::string Times(int count, char c) { return std::string(static_cast<size_t>(count), c); }
// A dot, 2 + 28 + 2 rules and a dot make a frame 34 wide, the same as the 30-character title with
// two spaces on each side.
const std::string kSingle2 = Times(2, kSingleRule);
const std::string kDouble28 = Times(28, kDoubleRule);

struct Piece {
  uint8_t colour;
  std::string text;
};

struct Command {
  char key;
  std::string_view rest;
};
// The order here is the order on the screen. The table is only drawn from, so a new entry adds a
// row but no handling of its key.
constexpr Command kCommands[] = {{'R', "ead the Current ZoRpY oNE"},
                                 {'W', "rite a New ZoRpY oNE"},
                                 {'Q', "uit to the BBS"},
                                 {'L', "ogOff"}};

void AnsiMenu(Layer& io) {
  const std::string dot = std::string("\x1b[1;35m") + kDot;
  const std::string frame = "\x1b[22C" + dot + "\x1b[0;37m" + kSingle2 + "\x1b[1;30m" + kDouble28 +
                            "\x1b[0;37m" + kSingle2 + dot;
  // The black background must come back at the end: the frame below opens with "1;35", which would
  // leave the blue in place.
  const std::string bar = "\x1b[22C\x1b[1;37;44m  " + std::string(kTitle) + "  \x1b[40m";

  // This line holds only codes, so it leaves row 3 empty and puts the heading on row 4, one row
  // lower than in the plain menu.
  SayCodedLine(io, "\x1b[0;1m");
  Say(io, Times(22, ' '));
  const Piece heading[] = {{13, std::string(1, kDot)},
                           {7, kSingle2},
                           {8, Times(7, kDoubleRule)},
                           {9, "ZoRpY "},
                           {15, "/"},
                           {13, "*"},
                           {15, "/"},
                           {9, "oNEs"},
                           {8, Times(8, kDoubleRule)},
                           {7, kSingle2}};
  for (const Piece& piece : heading) {
    SetColor(io, piece.colour);
    Say(io, piece.text);
  }
  SetColor(io, 13);
  SayLine(io, std::string(1, kDot));
  SayCodedLine(io, bar);
  SayCodedLine(io, frame);
  // The empty line before each command puts them on rows 8, 10, 12 and 14.
  for (const Command& command : kCommands) {
    SayCodedLine(io, "");
    SayCodedLine(io, "\x1b[24C" + dot + "\x1b[1;37m<\x1b[1;36m" + command.key + "\x1b[1;37m>" +
                         dot + "\x1b[0;36m" + std::string(command.rest));
  }
  SayCodedLine(io, "");
  SayCodedLine(io, frame);
  SayCodedLine(io, bar);
  SayCodedLine(io, frame + "\x1b[0m");
  SayLine(io, "");
}

void PlainMenu(Layer& io) {
  const std::string dot(1, kDot), single(1, kSingleRule);
  const std::string double7 = Times(7, kDoubleRule);
  const std::string frame = Times(21, ' ') + dot + kSingle2 + kDouble28 + kSingle2 + dot;
  const std::string title = Times(23, ' ') + std::string(kTitle);
  SayLine(io, Times(21, ' ') + dot + kSingle2 + double7 + "ZoRpY" + single + "/*/" + single +
                  "oNEs" + double7 + kSingle2 + dot);
  SayLine(io, title);
  SayLine(io, frame);
  for (const Command& command : kCommands) {
    SayLine(io, "");
    SayLine(io, Times(23, ' ') + dot + "<" + command.key + ">" + dot + std::string(command.rest));
  }
  SayLine(io, "");
  SayLine(io, frame);
  SayLine(io, title);
  SayLine(io, frame);
  SayLine(io, "");
}

}  // namespace

void BuiltInMenu(Layer& io) {
  ClearScreen(io);
  SayLine(io, "");
  SayLine(io, "");
  if (io.info.Emulation == kAnsi) {
    AnsiMenu(io);
  } else {
    PlainMenu(io);
  }
}

}  // namespace zorpy
