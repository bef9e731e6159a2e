// The sysop's status line: who is on, the environment, the line rate, the
// terminal, idle time and time left, written straight into the local screen's
// cells (never to the caller), with the text window kept clear of it.
#ifndef ZORPY_IO_STATUS_LINE_H_
#define ZORPY_IO_STATUS_LINE_H_

#include <cstdint>
#include <string_view>

#include "io/layer.h"

namespace zorpy {

// Writes the characters with `attribute` from the cell at column and row,
// running on past column 80; the cursor and window are untouched. Row 0
// writes nothing.
void PutScreenText(LocalConsole& screen, int column, int row, std::string_view text,
                   uint8_t attribute);

// Sets the text window for StatusRow, notes DrawnStatusRow and draws the
// line's fixed fields; the cursor stays where it was.
void DrawStatusLine(Layer& io);

// Redraws the terminal's field of a drawn status line, after the emulation
// has changed.
void DrawEmulationTag(Layer& io);

}  // namespace zorpy

#endif  // ZORPY_IO_STATUS_LINE_H_
