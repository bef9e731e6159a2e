/*
 * Builds the bytes of the three files that hold a saved one-liner: the bare DAT, the ANS screen
 * with its colours and the ASC screen without. Nothing is written to disk here; the bytes depend
 * on the entry alone, so equal entries give equal files. Both screens are lines that Lines ends
 * with CR LF, followed by a prompt with no line end after it. All three files place the text with
 * CentringPad.
 */
#include "wall/one_liner_entry.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string>

#include "io/char_codes.h"

namespace zorpy {

namespace {

constexpr std::string_view kCrLf = "\r\n";

std::string Esc(std::string_view sequence) {
  return std::string(1, kEsc) + std::string(sequence);
}

std::string Chars(char c, int count) {
  return std::string(static_cast<size_t>(count), c);
}

// A frame of the ANSI screen: each run a colour sequence and its characters.
struct Run {
  std::string_view colour;
  std::string chars;
};

std::string Runs(std::initializer_list<Run> runs) {
  std::string bytes;
  for (const Run& run : runs) bytes += Esc(run.colour) + run.chars;
  return bytes;
}

// The first sequence moves the cursor to the left edge and the second one column right, so the
// frame's 78 characters start in column 2; AnsBottomFrame gets there with a space. The
// 12-character title between two runs of 9 is as wide as the bottom frame's run of 30.
std::string AnsTopFrame() {
  return Esc("[255D") + Esc("[1C") +
         Runs({{"[0;1;35m", Chars(kDot, 1)},
               {"[0m", Chars(kSingleRule, 2)},
               {"[0;1;30m", Chars(kSingleRule, 20)},
               {"[0m", Chars(kSingleRule, 1)},
               {"[0;1m", Chars(kDoubleRule, 9)},
               {"[0;1;34m", "ZoRpY"},
               {"[0;1;36m", "/"},
               {"[0;1;33m", "*"},
               {"[0;1;36m", "/"},
               {"[0;1;34m", "OnES"},
               {"[0;1m", Chars(kDoubleRule, 9)},
               {"[0m", Chars(kSingleRule, 1)},
               {"[0;1;30m", Chars(kSingleRule, 20)},
               {"[0m", Chars(kSingleRule, 2)},
               {"[0;1;35m", Chars(kDot, 1)}});
}

std::string AnsBottomFrame() {
  return " " + Runs({{"[0;1;35m", Chars(kDot, 1)},
                     {"[0m", Chars(kSingleRule, 2)},
                     {"[0;1;30m", Chars(kSingleRule, 20)},
                     {"[0m", Chars(kSingleRule, 1)},
                     {"[0;1m", Chars(kDoubleRule, 30)},
                     {"[0m", Chars(kSingleRule, 1)},
                     {"[0;1;30m", Chars(kSingleRule, 20)},
                     {"[0m", Chars(kSingleRule, 2)},
                     {"[0;1;35m", Chars(kDot, 1)},
                     {"[0m", ""}});
}

// The lines joined, each followed by CR LF.
std::string Lines(std::initializer_list<std::string> lines) {
  std::string bytes;
  for (const std::string& line : lines) (bytes += line) += kCrLf;
  return bytes;
}

// An 18-character text gets 40 - 18 / 2 = 31 spaces. The sum is signed because from 82 characters
// on it falls below 0, where the pad must be empty; an unsigned result would wrap to a huge
// length.
std::string CentringPad(const OneLinerEntry& entry) {
  if (!entry.Centred) return "";
  int64_t length = static_cast<int64_t>(entry.Text.size());
  return std::string(static_cast<size_t>(std::max<int64_t>(40 - length / 2, 0)),
                     ' ');
}

}  // namespace

std::string CentredText(const OneLinerEntry& entry) {
  return CentringPad(entry) + entry.Text;
}

// The colour is not stored, so two entries that differ only in colour give the same bytes; the
// centring is, as spaces before the text.
std::string DatFileBytes(const OneLinerEntry& entry) {
  return Lines({entry.Author + std::string(kDatAuthorEnd), "",
                CentredText(entry)});
}

std::string AnsFileBytes(const OneLinerEntry& entry) {
  return Lines({"", Esc("[0;30m") + Esc("[2J") + Esc("[H") + Esc("[0;30m") + "\x02\x05",
                AnsTopFrame(),
                Esc("[0;1;35m") + "  " + entry.Author + " " + Esc("[0;1;35m") +
                    "Says" + Esc("[0;1m") + "...",
                CentringPad(entry) + entry.AnsiColour + entry.Text,
                AnsBottomFrame(), ""}) +
         Esc("[0;1m") + std::string(26, ' ') +
         std::string(kFilePrompt) + " " + Esc("[0;30m") + "\x01" +
         Esc("[0;37;1m");
}

// The text stands one column further right than in the other two files, centred or not. Both
// frames are 77 characters wide.
std::string AscFileBytes(const OneLinerEntry& entry) {
  return Lines({"", "\x02\x05",
                kDot + Chars(kSingleRule, 22) + Chars(kDoubleRule, 9) + "ZoRpY/*/OnES" +
                    Chars(kDoubleRule, 9) + Chars(kSingleRule, 23) + kDot,
                " " + entry.Author + " Says..",
                CentringPad(entry) + " " + entry.Text,
                kDot + Chars(kSingleRule, 22) + Chars(kDoubleRule, 30) +
                    Chars(kSingleRule, 23) + kDot,
                "", ""}) +
         std::string(25, ' ') + std::string(kFilePrompt) + "\x01";
}

}  // namespace zorpy
