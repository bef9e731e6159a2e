/*
 * Takes a caller from the colour picker through the entry, the preview and three questions to a
 * saved one-liner, filling one OneLinerEntry on the way. An empty line or a "no" to saving returns
 * before SaveOneLiner is called. The questions share one screen line: the first two answers are
 * followed by backspaces and the next question is written over the old one, so the texts, the
 * padding and the counts depend on each other. The last key and the signature go back through
 * visit.LastKey and visit.AuthorName.
 */
#include "wall/composer.h"

#include <string>
#include <string_view>

#include "io/char_codes.h"
#include "io/console_output.h"
#include "io/guards.h"
#include "io/key_input.h"
#include "io/line_input.h"
#include "io/product.h"
#include "io/program_end.h"
#include "io/text.h"
#include "io/wait.h"
#include "wall/colour_picker.h"
#include "wall/credit_banner.h"
#include "wall/one_liner_files.h"
#include "wall/one_liner_save.h"

namespace zorpy {

namespace {


// The width of the entry field: the box has room for 78, the brackets 76.
constexpr int16_t kBoxedWidth = 78;
constexpr int16_t kBracketedWidth = 76;


// Moves the cursor left without erasing. The count must not be negative, since the cast would make
// it huge.
std::string Backspaces(int count) {
  return std::string(static_cast<size_t>(count), kBs);
}

// Writes 205s in runs of the given lengths, the colours taking turns.
void DoubleRuns(Layer& io, std::initializer_list<int> lengths, uint8_t first,
                uint8_t second) {
  bool use_first = true;
  for (int length : lengths) {
    SetColor(io, use_first ? first : second);
    Say(io, RepeatText(std::string(1, kDoubleRule), length));
    use_first = !use_first;
  }
}

void BoxedEntry(Layer& io) {
  CreditBanner(io, kDoubleRule);
  OutLine(io, "", 1);
  SetColor(io, 15);
  SayLine(io, CenterText(
                  "Enter Your OneLiner Below /*/ Up to 78 Characters in Length",
                  80));

  SetColor(io, 1);
  Say(io, std::string(1, kDoubleDownRight));
  // The runs add up to 78, which with the two corners fills the 80 columns; so do the eight runs
  // of the bottom border.
  DoubleRuns(io, {10, 22, 3, 8, 11, 18, 6}, 9, 1);
  SetColor(io, 1);
  Say(io, std::string(1, kDoubleDownLeft));
  GotoXY(io, 1, 8);
  SetColor(io, 1);
  Say(io, std::string(1, kDoubleUpRight));
  DoubleRuns(io, {8, 12, 18, 11, 12, 4, 2, 11}, 9, 1);
  SetColor(io, 1);
  Say(io, std::string(1, kDoubleUpLeft));
  // Row 7 was left free between the borders; the entry starts there, under the first character
  // after the corner.
  GotoXY(io, 2, 7);
}

void BracketedEntry(Layer& io) {
  SayLine(io, CenterText(
                  "Enter Your Oneliner Below /*/ Up to 76 Characters in Length",
                  80));
  Say(io, " [" + std::string(kBracketedWidth, ' ') + "]");
  // One more than the width, to pass the "]" as well: the cursor ends on the first space inside
  // the brackets.
  Say(io, Backspaces(kBracketedWidth + 1));
}

void AnyKeyPrompt(Layer& io) {
  SetColor(io, 15);
  Say(io, CenterText("[Press Any Key]: ", 80));
}

// The closing lines of the two endings that write nothing, and their key.
void PressAnyKey(WallVisit& visit) {
  AnyKeyPrompt(visit.io);
  visit.LastKey = GetKey(visit.io);
}

void Aborted(WallVisit& visit) {
  Layer& io = visit.io;
  OutLine(io, "", 2);
  SetColor(io, 13);
  Say(io, CenterText("ZoRpY /*/ oNEliNEr Aborted!", 80));
  OutLine(io, "", 1);
  SetColor(io, 5);
  SayLine(io, CenterText("Done!", 80));
  OutLine(io, "", 1);
  PressAnyKey(visit);
}

// Tells a caller who was told "Saving..." that the save failed, before the
// failure ends the visit.
void NotSaved(Layer& io) {
  SetColor(io, 12);
  OutLine(io, "\r\n" + CenterText("ZoRpY /*/ oNEliNEr NOT Saved!", 80), 1);
  DrainOutput(io);
}

void Preview(Layer& io, const OneLinerEntry& entry) {
  ClearScreen(io);
  SetColor(io, 9);
  // The braces make a two-character string, and 39 of them give 78 columns; with parentheses the
  // first value would be a repeat count.
  SayLine(io, RepeatText(std::string{kDot, '.'}, 39));
  SetColor(io, 15);
  SetBackground(io, 1);
  SayLine(io, PadRight(CenterText(kCreditLine, 78), 78));
  SetColor(io, 9);
  SayLine(io, RepeatText(std::string{'.', kDot}, 39));
  SetColor(io, 15);
  // The backspace lets the "l" overwrite the space, so the screen reads oNElInEr.
  SayLine(io, std::string("Your ZoRpY/*/oNE ") + kBs + "lInEr ReAds... ");
  SetColor(io, 9);
  SayLine(io, RepeatText(std::string(1, kDoubleRule), 79));
  SetColor(io, entry.TextColour);
  SayLine(io, entry.Text);
  SetColor(io, 9);
  SayLine(io, RepeatText(std::string(1, kDoubleRule), 79));
  OutLine(io, "", 1);
}

// "(Y·N)" in the question's colours, then ")" and the colon part in grey.
void Choices(Layer& io, std::string_view yes, uint8_t dot_colour,
             std::string_view no, std::string_view colon) {
  SetColor(io, 13);
  Say(io, yes);
  SetColor(io, dot_colour);
  Say(io, std::string(1, kDot));
  SetColor(io, 13);
  Say(io, no);
  SetColor(io, 15);
  Say(io, ")");
  SetColor(io, 8);
  Say(io, colon);
}

// Reads keys, upper-cased into LastKey, until one of `answers` comes.
uint8_t Answer(WallVisit& visit, std::string_view answers) {
  do {
    // A key outside `answers` is dropped and the next one read, so the caller can't leave a
    // question by a stray key.
    visit.LastKey = UpperKey(GetKey(visit.io));
  } while (!HasChar(visit.LastKey, answers));
  return visit.LastKey;
}

// True when the caller wants the one-liner saved.
bool AskToSave(WallVisit& visit) {
  Layer& io = visit.io;
  SetColor(io, 15);
  Say(io, std::string("Save This ZoRpY/*/oNE ") + kBs + "lInEr (");
  Choices(io, "Y", 14, "n", ": ");
  SetColor(io, 11);
  // Enter counts as yes here; the other two questions take just Y or N.
  if (Answer(visit, std::string("YN") + kCr) == 'N') {
    SayLine(io, "No!");
    OutLine(io, "", 2);
    SetColor(io, 5);
    SayLine(io, CenterText("Finished!", 80));
    OutLine(io, "", 1);
    PressAnyKey(visit);
    return false;
  }
  Say(io, "Yes!");
  // The question takes 34 columns on screen and "Yes!" 4 more, so 38 backspaces return to column
  // 1.
  Say(io, Backspaces(38));
  return true;
}

void AskAnonymous(WallVisit& visit) {
  Layer& io = visit.io;
  SetColor(io, 15);
  Say(io, "Save as \"Anonymous\"? (");
  // The colon stands in column 27, and 13 spaces carry on to column 40, wiping what is left of the
  // first question's 38 columns. Twelve backspaces then leave one space ahead of the answer.
  Choices(io, "Y", 15, "N", ":" + std::string(13, ' '));
  Say(io, Backspaces(12));
  if (Answer(visit, "YN") == 'Y') {
    visit.AuthorName = std::string(kAnonymousAuthor);
    SetColor(io, 11);
    Say(io, "Yes!");
    Say(io, Backspaces(35));
    visit.log.Append(visit.log.TimeText() + " - " + io.info.CallerName +
                     " Chose to Remain \"Anonymous\".");
  } else {
    // AuthorName may hold another name from before, so a "no" sets it anew.
    visit.AuthorName = io.info.CallerName;
    SetColor(io, 11);
    Say(io, "No!");
    Say(io, Backspaces(35));
  }
  // AskToCentre writes its first words without setting a colour and relies on this one.
  SetColor(io, 15);
}

bool AskToCentre(WallVisit& visit) {
  Layer& io = visit.io;
  Say(io, std::string("Wish to Center Your ZoRpY/*/oNE ") + kBs + "lInEr? (");
  Choices(io, "Y", 14, "N", ": ");
  bool centred = Answer(visit, "YN") == 'Y';
  SetColor(io, 11);
  Say(io, centred ? "Yes!" : "No!");
  return centred;
}

}  // namespace

void ComposeOneLiner(WallVisit visit) {
  Layer& io = visit.io;
  OneLinerEntry entry;
  PickedColour colour = PickColour(io);
  entry.TextColour = colour.TextColour;
  entry.AnsiColour = colour.AnsiColour;

  ClearScreen(io);
  bool boxed = io.info.Emulation == kAnsi;
  if (boxed) {
    BoxedEntry(io);
  } else {
    BracketedEntry(io);
  }
  SetColor(io, entry.TextColour);
  // The limit has to match the frame just drawn, or typing would run over its edge or stop short
  // of it.
  entry.Text = InputLine(io, boxed ? kBoxedWidth : kBracketedWidth, false);
  OutLine(io, "", 2);
  if (entry.Text.empty()) {
    Aborted(visit);
    return;
  }

  Preview(io, entry);
  if (!AskToSave(visit)) return;
  AskAnonymous(visit);
  entry.Centred = AskToCentre(visit);

  SetColor(io, 14);
  OutLine(io, "", 2);
  SetColor(io, 140);
  SayLine(io, CenterText("Saving...", 80));
  OutLine(io, "", 1);
  // The caller has been told the line is being saved: a hang-up, the time
  // limit or the idle limit at this key ends the visit only once it is.
  AnyKeyPrompt(io);
  KeyOrEnding last = GetKeyOrEnding(io);
  visit.LastKey = last.key;

  entry.Author = visit.AuthorName;
  try {
    SaveOneLiner(io, visit.log, entry, visit.HistoryShown > 0);
  } catch (const ProgramEnd& end) {
    // Other endings pass without this message. The bare throw hands on the same ProgramEnd, with
    // its exit code and failure text.
    if (end.how == VisitEnd::kFileFailure) NotSaved(io);
    throw;
  }
  // Reached only when SaveOneLiner has returned; a ProgramEnd it throws goes on to the caller
  // instead of the ending held here.
  if (last.ending) EndVisit(io, *last.ending);
}

}  // namespace zorpy
