// The local AVATAR renderer on any bytes, as FuzzCodedLines describes: the
// caller must get every line unchanged, and the local cursor stay in the
// text window.
#include <cstddef>
#include <cstdint>

#include "fuzz_host.h"
#include "io/coded_output.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zorpy::FuzzCodedLines(data, size, zorpy::kAvatar, zorpy::OutAvatarLine);
  return 0;
}
