/*
 * Builds the 95 characters from space (32) to tilde (126), both ends included.
 */
#include "io/records.h"

namespace zorpy {

std::string PrintableAscii() {
  std::string chars;
  for (int c = ' '; c <= '~'; ++c) chars += static_cast<char>(c);
  return chars;
}

}  // namespace zorpy
