// The caller's bytes on their way to being keys: the decoder that folds
// telnet commands, escape sequences and UTF-8 characters (io/keys/key_decoder.h),
// and the caller's key filter each byte passes before it, which the door
// leaves empty and a test may set to watch the keys go by.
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
};

}  // namespace zorpy

#endif  // ZORPY_IO_KEYS_KEY_PATH_H_
