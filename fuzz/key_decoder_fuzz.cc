// The key decoder on any bytes from a caller, each given its arrival time.
// The first byte says whether the caller is on a UTF-8 terminal; then each
// pair of bytes is one byte of the line and how many milliseconds passed
// before it (up to 255, so that escape sequences both make their window and
// miss it). Whatever comes, the decoder hands out no more keys than it was
// fed bytes, a sequence's parameters stay short and within the sequence's
// own bytes, nothing waits once the window has passed, and a Purge leaves
// nothing behind.
#include <cstddef>
#include <cstdint>

#include "fuzz_host.h"
#include "io/keys/key_decoder.h"

using namespace zorpy;

namespace {

// Takes every key that is ready, checking each; the count taken.
size_t TakeAll(KeyDecoder& decoder) {
  size_t taken = 0;
  while (decoder.Ready()) {
    DecodedKey key = decoder.Take();
    ++taken;
    if (key.kind != DecodedKey::Kind::kSequence) {
      Expect(key.introducer == 0 && key.parameters.empty(), "a key with a sequence's parts");
      continue;
    }
    Expect(key.introducer == '[' || key.introducer == 'O', "a sequence of another introducer");
    Expect(key.byte >= 0x20 && key.byte <= 0x7e, "a sequence ended by no final byte");
    Expect(key.parameters.size() <= 32, "a sequence's parameters kept without bound");
    for (char c : key.parameters)
      Expect(c >= 0x20 && c <= 0x3f, "a parameter byte that is none");
  }
  return taken;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  KeyDecoder decoder;
  decoder.SetUtf8((data[0] & 1) != 0);
  int64_t now = 0;
  size_t fed = 0, taken = 0;
  for (size_t i = 1; i + 1 < size; i += 2) {
    now += data[i + 1];
    uint64_t dropped = decoder.Dropped();
    decoder.Feed(data[i], now);
    ++fed;
    Expect(decoder.Dropped() - dropped <= 1, "one byte dropped more than one sequence");
    int64_t left = decoder.WindowLeftMs(now);
    Expect(left >= -1 && left <= KeyDecoder::kSequenceWindowMs, "a window out of its bounds");
    taken += TakeAll(decoder);
    Expect(taken <= fed, "more keys than bytes");
  }
  now += KeyDecoder::kSequenceWindowMs;
  decoder.Expire(now);
  Expect(decoder.WindowLeftMs(now) == -1, "something still waits after its window");
  taken += TakeAll(decoder);
  Expect(taken <= fed, "more keys than bytes");

  // What was fed again, cut off part way by a Purge: nothing of it is left.
  for (size_t i = 1; i < size; ++i) decoder.Feed(data[i], now);
  decoder.Purge();
  Expect(!decoder.Ready() && decoder.WindowLeftMs(now) == -1, "a Purge left a key or a wait");
  return 0;
}
