// The sysop's terminal's view of door screens and files: CP437 bytes turned
// into UTF-8 through the code page's glyphs, and a local screen's rows with
// their PC colours as ANSI colour codes, or without.
#ifndef ZORPY_TOOL_SCREEN_TEXT_H_
#define ZORPY_TOOL_SCREEN_TEXT_H_

#include <string>
#include <string_view>

#include "io/screen/local_console.h"

namespace zorpy {

// A line of CP437 text as a terminal shows it: each byte as its glyph, and a
// BS taking back the character before it, as it does on the door's screens.
std::string Cp437LineText(std::string_view line);

// The rows of the screen's text window down to the last one that shows
// anything, each without its trailing blanks and ended by a newline; a
// character in its own background colour shows as a blank. With
// `colours`, every change of attribute is an SGR code (the bright colours as
// 90-97) and each row ends with the attributes reset.
std::string ScreenText(const LocalConsole& screen, bool colours);

}  // namespace zorpy

#endif  // ZORPY_TOOL_SCREEN_TEXT_H_
