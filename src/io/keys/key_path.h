// The bytes on their way to being keys: the decoder that folds the caller's
// telnet commands, escape sequences and UTF-8 characters
// (io/keys/key_decoder.h), the caller's key filter each byte passes before
// it, which the door leaves empty and a test may set to watch the keys go
// by, and what is left of an extended key the sysop's keyboard began.
#ifndef ZORPY_IO_KEYS_KEY_PATH_H_
#define ZORPY_IO_KEYS_KEY_PATH_H_

#include <cstdint>
#include <functional>

#include "io/keys/key_decoder.h"

namespace zorpy {

struct KeyPath {
  KeyDecoder decoder;
  // Empty means the byte is used unchanged.
  std::function<uint8_t(uint8_t)> RemoteKeyFilter;
  // The sysop's keyboard gave the 0 of an extended key (a cursor or function
  // key) and its scan code is still to come: that byte is no key either.
  bool LocalScanCodeNext = false;
};

}  // namespace zorpy

#endif  // ZORPY_IO_KEYS_KEY_PATH_H_
