// A one-liner as the wall keeps it: the entry a save writes and the bytes of
// each of its three files (named in wall/wall_files.h). The wall's changes
// of them, under its lock, are wall/one_liner_files.h's; the history's
// records are made of the same entries (wall/history_file.h).
#ifndef ZORPY_WALL_ONE_LINER_ENTRY_H_
#define ZORPY_WALL_ONE_LINER_ENTRY_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace zorpy {

inline constexpr std::string_view kAnonymousAuthor =
    "An \"Anonymous\" ZoRpY Person";

// The display files' last line, the prompt of a reader that waits for a key.
inline constexpr std::string_view kFilePrompt = "Press [EnTEr] to Continue:";

// What follows the author on the first line of ZORPY1.DAT.
inline constexpr std::string_view kDatAuthorEnd = " Wrote This ZoRpY/*/oNE \bliNEr..";

// The one-liner being saved.
struct OneLinerEntry {
  std::string Author;       // AuthorName when the save runs
  std::string Text;         // 1 to 78 characters as typed
  uint8_t TextColour = 15;  // on screen only, never in the files
  std::string AnsiColour;   // ahead of the text in ZORPY1.ANS
  bool Centred = false;
};

// The text line of every file and of the log: with Centred, 40 - (length
// div 2) spaces ahead of the text.
std::string CentredText(const OneLinerEntry& entry);

// The files' bytes, CR LF line ends, the display files' last line without.
std::string DatFileBytes(const OneLinerEntry& entry);
std::string AnsFileBytes(const OneLinerEntry& entry);
std::string AscFileBytes(const OneLinerEntry& entry);

}  // namespace zorpy

#endif  // ZORPY_WALL_ONE_LINER_ENTRY_H_
