// What the next InputLine takes, shows and starts from: the characters it
// accepts, the character it echoes in their place, and a text typed for the
// caller beforehand, which the line takes over and empties. Set call by call
// (the door leaves them at their defaults), so kept apart from the run's
// configuration.
#ifndef ZORPY_IO_LINE_INPUT_SETUP_H_
#define ZORPY_IO_LINE_INPUT_SETUP_H_

#include <cstdint>
#include <string>

#include "io/text.h"

namespace zorpy {

struct LineInputSetup {
  std::string InputChars = PrintableAscii();
  uint8_t EchoChar = 0;  // 0: each character echoed as itself
  std::string PreTyped;
};

}  // namespace zorpy

#endif  // ZORPY_IO_LINE_INPUT_SETUP_H_
