/*
 * Draws the colour screen, reads an entry and looks it up in ColourChoices, again and again until
 * the entry is in the table. The table's empty entry doubles as the default, for a bare Enter and
 * for a number out of range. ChoiceFor hands out pointers into that constant table, and Picked
 * copies the row found into a PickedColour.
 */
#include "wall/colour_picker.h"

#include "io/char_codes.h"
#include "io/console_output.h"
#include "io/line_input.h"
#include "io/product.h"
#include "io/text.h"

namespace zorpy {

namespace {

const std::string kBlocks(2, kFullBlock);

// The list rows, each centred in its own width so that all stand 10 columns in.
struct ListRow {
  std::string_view text;
  // A 55-character text in width 75 starts after (75 - 55) / 2 = 10 spaces.
  int width;
};
constexpr ListRow kList[] = {
    {"01 = Dark Blue      06 = Brown              11 = Bright Cyan", 80},
    {"02 = Dark Green     07 = Light Grey         12 = Bright Red", 80},
    {"03 = Dark Cyan      08 = Dark Grey          13 = Bright Purple", 82},
    {"04 = Dark Red       09 = Light Blue         14 = Yellow", 75},
    {"05 = Dark Purple    10 = Bright Green       15 = Bright White", 81},
};

void DrawScreen(Layer& io) {
  ClearScreen(io);
  SetColor(io, 15);
  SayLine(io, "What Color Do You Want Your Oneliner To Be??");
  SetColor(io, 9);
  SayLine(io, RepeatText(std::string(1, kSingleRule), 79));

  // Two blocks and a space make a sample three columns wide, like the numbers printed below, so
  // sample k starts at column 3k - 2.
  for (uint8_t colour = 1; colour <= 12; ++colour) {
    SetColor(io, colour);
    Say(io, kBlocks + " ");
  }
  SetColor(io, 13);
  Say(io, kBlocks);
  SetColor(io, 14);
  Say(io, " " + kBlocks + " ");
  SetColor(io, 15);
  SayLine(io, kBlocks + "    Pick a Color!  Any Color!");
  Say(io, "01 02 03 04 05 06 07 08 09 10 11 12 13 14 15");
  SetColor(io, 11);
  Say(io, "      The Choice is Yours.. ");
  OutLine(io, "", 1);

  SetColor(io, 9);
  SayLine(io, RepeatText(std::string(1, kSingleRule), 79));
  SetColor(io, 15);
  for (const ListRow& row : kList) SayLine(io, CenterText(row.text, row.width));
  SetColor(io, 9);
  // Eighty characters fill the row and the cursor wraps by itself; a line end here would leave a
  // blank row before the credit line.
  Say(io, RepeatText(std::string(1, kSingleRule), 80));
  SetColor(io, 8);
  SayLine(io, CenterText(kCreditLine, 80));
  OutLine(io, "", 1);

  SetColor(io, 15);
  Say(io, "Choose a Color, ");
  SetColor(io, 10);
  Say(io, io.info.CallerName);
  SetColor(io, 8);
  Say(io, ": ");
  SetColor(io, 11);
}

// The choice for `entry` as typed, when the table has it.
const ColourChoice* ChoiceFor(std::string_view entry) {
  for (const ColourChoice& choice : ColourChoices) {
    // An exact match: "1" and "01" are rows of their own, and "1 " finds nothing.
    if (choice.entry == entry) return &choice;
  }
  return nullptr;
}

PickedColour Picked(const ColourChoice& choice) {
  return PickedColour{choice.TextColour, std::string(choice.AnsiColour)};
}

}  // namespace

PickedColour PickColour(Layer& io) {
  for (;;) {
    DrawScreen(io);
    if (const ColourChoice* choice = ChoiceFor(InputLine(io, 2, true))) return Picked(*choice);
  }
}

PickedColour ColourOfNumber(int number) {
  const ColourChoice* choice =
      number >= 1 && number <= 15 ? ChoiceFor(DecimalText(number)) : nullptr;
  // Relies on the table having an empty entry; without it ChoiceFor would give null here. 0, 16
  // and -3 all end up with that entry.
  return Picked(choice ? *choice : *ChoiceFor(""));
}

}  // namespace zorpy
