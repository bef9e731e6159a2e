#include "door/title_screen.h"

#include <array>
#include <string>
#include <vector>

#include "io/char_codes.h"
#include "io/coded_output.h"
#include "io/console_output.h"
#include "io/key_input.h"
#include "io/product.h"

namespace zorpy {

namespace {

constexpr uint8_t kDarkBlue = 1, kLightGrey = 7, kLightBlue = 9, kWhite = 15;

// A large letter as filled blocks on a grid of 7 by 5: the top row is its
// cap, the second stays empty so that the cap stands apart, the last three
// are its body. It is drawn as the outline of the filled blocks, one
// character on each of the 8 by 6 corners between them; blocks never touch
// corner to corner, so no outline crosses itself.
struct Letter {
  char name;
  std::array<std::string_view, 5> blocks;
};
constexpr Letter kLetters[] = {
    {'Z', {"#######", ".......", "...####", ".####..", "#######"}},
    {'O', {"#######", ".......", "##...##", "##...##", "#######"}},
    {'R', {"#######", ".......", "##...##", "######.", "##..###"}},
    {'P', {"#######", ".......", "##...##", "######.", "##....."}},
    {'Y', {"##...##", ".......", "##...##", ".#####.", "..###.."}},
    {'N', {"##...##", ".......", "####.##", "##.####", "##...##"}},
    {'E', {"######.", ".......", "####...", "##.....", "#######"}},
};
constexpr int kBlockColumns = 7, kBlockRows = 5;
constexpr int kLetterRows = kBlockRows + 1;

// One character of the picture and its colour.
struct Stroke {
  char ch = ' ';
  uint8_t colour = 0;
};

const Letter& LetterFor(char name) {
  for (const Letter& letter : kLetters) {
    if (letter.name == name) return letter;
  }
  return kLetters[0];
}

// The outline at corner (x, y): the sides between a filled and an empty
// block that meet there pick the line character. The light falls from the
// top left: edges that face up or left are light blue, those that face down
// or right dark blue, and the outer top-left corners catch it in white.
Stroke Corner(const Letter& letter, int x, int y) {
  auto filled = [&](int row, int column) {
    return row >= 0 && row < kBlockRows && column >= 0 && column < kBlockColumns &&
           letter.blocks[row][column] == '#';
  };
  bool tl = filled(y - 1, x - 1), tr = filled(y - 1, x);
  bool bl = filled(y, x - 1), br = filled(y, x);
  bool up = tl != tr, down = bl != br, left = tl != bl, right = tr != br;
  int count = tl + tr + bl + br;
  if (up && down && left && right) return {};  // corner to corner
  if (up && down) return {kVertical, tr || br ? kLightBlue : kDarkBlue};
  if (left && right) return {kSingleRule, bl || br ? kLightBlue : kDarkBlue};
  if (down && right) return {kDownRight, count == 1 ? kWhite : kDarkBlue};
  if (down && left) return {kDownLeft, kLightBlue};
  if (up && right) return {kUpRight, kDarkBlue};
  if (up && left) return {kUpLeft, count == 1 ? kDarkBlue : kLightBlue};
  return {};
}

// Row `y` (0 to 5) of a word in large letters, one blank column between them.
std::vector<Stroke> WordRow(std::string_view word, int y) {
  std::vector<Stroke> row;
  for (char name : word) {
    if (!row.empty()) row.push_back({});
    for (int x = 0; x <= kBlockColumns; ++x) row.push_back(Corner(LetterFor(name), x, y));
  }
  while (!row.empty() && row.back().ch == ' ') row.pop_back();
  return row;
}

// The rule of the title lines: runs of dark and light blue, lighter towards
// the middle.
struct Run {
  uint8_t colour;
  int length;
};
constexpr Run kTitleRuleRuns[] = {{kDarkBlue, 4}, {kLightBlue, 1},  {kDarkBlue, 3}, {kLightBlue, 2},
                             {kDarkBlue, 2}, {kLightBlue, 55}, {kDarkBlue, 2}, {kLightBlue, 2},
                             {kDarkBlue, 3}, {kLightBlue, 1},  {kDarkBlue, 4}};
constexpr int kTitleRuleWidth = 79;  // a full 80 would wrap before the line end
static_assert([] {
  int width = 0;
  for (const Run& run : kTitleRuleRuns) width += run.length;
  return width == kTitleRuleWidth;
}());

std::vector<Stroke> RuleRow() {
  std::vector<Stroke> row;
  for (const Run& run : kTitleRuleRuns) row.insert(row.end(), run.length, {kSingleRule, run.colour});
  return row;
}

// The title line's capitals and the "f" of "for" in light grey, the rest white.
std::vector<Stroke> TitleRow() {
  std::vector<Stroke> row;
  for (char c : kTitle) {
    bool grey = (c >= 'A' && c <= 'Z') || c == 'f';
    row.push_back({c, c == ' ' ? uint8_t{0} : grey ? kLightGrey : kWhite});
  }
  return row;
}

// ANSI for a colour of 0 to 15: intensity, then the foreground.
std::string ColourCode(uint8_t colour) {
  static constexpr char kAnsiOrder[] = "04261537";
  return std::string("\x1b[") + (colour >= 8 ? "1;3" : "0;3") + kAnsiOrder[colour % 8] + "m";
}

// A row of the picture as a coded line: a cursor move to its first column,
// then its characters with a colour code wherever the colour changes.
std::string CodedRow(int column, const std::vector<Stroke>& row) {
  std::string line;
  if (column > 1) line = "\x1b[" + std::to_string(column - 1) + "C";
  uint8_t colour = 0;
  for (const Stroke& stroke : row) {
    if (stroke.ch != ' ' && stroke.colour != colour) {
      line += ColourCode(stroke.colour);
      colour = stroke.colour;
    }
    line += stroke.ch;
  }
  return line;
}

std::string PlainRow(int column, const std::vector<Stroke>& row) {
  std::string line(static_cast<size_t>(column - 1), ' ');
  for (const Stroke& stroke : row) line += stroke.ch;
  return line;
}

// The picture below the top of the screen: the title between two rules, the
// large words, and the same again upside down.
struct PictureRow {
  int column;
  std::vector<Stroke> strokes;
};
std::vector<PictureRow> Picture(int title_column) {
  std::vector<PictureRow> rows;
  rows.push_back({1, RuleRow()});
  rows.push_back({title_column, TitleRow()});
  rows.push_back({1, RuleRow()});
  for (int y = 0; y < kLetterRows; ++y) rows.push_back({19, WordRow("ZORPY", y)});
  for (int y = 0; y < kLetterRows; ++y) rows.push_back({28, WordRow("ONE", y)});
  rows.push_back({1, RuleRow()});
  rows.push_back({title_column, TitleRow()});
  rows.push_back({1, RuleRow()});
  return rows;
}

void AnsiTitle(Layer& io) {
  SayCodedLine(io, "\x1b[255D\x1b[40m\x1b[2J\x1b[H");
  std::vector<PictureRow> rows = Picture(26);
  for (size_t i = 0; i < rows.size(); ++i) {
    std::string line = CodedRow(rows[i].column, rows[i].strokes);
    if (i + 1 == rows.size()) line += "\x1b[0m";
    SayCodedLine(io, line);
  }
}

void PlainTitle(Layer& io) {
  for (const PictureRow& row : Picture(25)) SayLine(io, PlainRow(row.column, row.strokes));
}

// "[Press Any Key to Continue]: " in white with its capitals in light grey.
void KeyPrompt(Layer& io) {
  SetColor(io, kWhite);
  Say(io, std::string(26, ' ') + "[");
  static constexpr std::string_view kPieces[] = {"P", "ress ",  "A", "ny ",
                                                 "K", "ey to ", "C", "ontinue]"};
  bool capital = true;
  for (std::string_view piece : kPieces) {
    SetColor(io, capital ? kLightGrey : kWhite);
    Say(io, piece);
    capital = !capital;
  }
  SetColor(io, kLightGrey);
  Say(io, ": ");
  SetColor(io, 0);
}

}  // namespace

void TitleScreen(Door& door) {
  Layer& io = door.io;
  if (io.info.Emulation == kAnsi) {
    AnsiTitle(io);
  } else {
    PlainTitle(io);
  }
  KeyPrompt(io);
  PurgeInput(io);
  door.LastKey = GetKey(io);
}

}  // namespace zorpy
