// Reading one line from the caller or the local keyboard with simple editing
// (BS, TAB, ^X, ^Y, Enter), echoed on both screens as it is typed. Keys come
// through GetKey, so the guards keep running; the loop also ends when
// Running goes off. At most 80 bytes are kept.
#ifndef ZORPY_IO_LINE_INPUT_H_
#define ZORPY_IO_LINE_INPUT_H_

#include <cstdint>
#include <string>

#include "io/layer.h"

namespace zorpy {

// The longest line InputLine keeps; characters typed beyond it are echoed
// but dropped.
inline constexpr size_t kLineWidth = 80;

// Reads a line of at most `maximum` characters, starting from PreTyped
// (which it empties); with `upper_case`, a to z become A to Z. Only the
// characters of InputChars are taken, each echoed as EchoChar when that is
// not 0 (io.line_input, io/line_input_setup.h). No line end is written.
std::string InputLine(Layer& io, int16_t maximum, bool upper_case);

// Erases the `n` characters before the cursor on both screens.
void EraseChars(Layer& io, int n);

}  // namespace zorpy

#endif  // ZORPY_IO_LINE_INPUT_H_
