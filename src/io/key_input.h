// Keys from the sysop's keyboard or the caller. GetKey is the one place the
// door waits for a key, and it runs the guards on every pass of its wait, so
// any prompt may end the run there. The caller's bytes become keys through
// the layer's key path (io/keys/key_path.h). A cursor or function key, the
// sysop's (0 and its scan code) or the caller's (an escape sequence), is no
// key: nothing acts on it, and GetKey waits on past it.
#ifndef ZORPY_IO_KEY_INPUT_H_
#define ZORPY_IO_KEY_INPUT_H_

#include <cstdint>
#include <optional>

#include "io/layer.h"
#include "io/program_end.h"

namespace zorpy {

// How long GetKey waits: until a key comes, or one pass of its wait only.
enum class Wait { kForKey, kPollOnce };

// Waits for a key (never 0 with Wait::kForKey); 0 at once before OpenLink.
uint8_t GetKey(Layer& io, Wait wait);
// GetKey waiting as the WaitForKey setting says.
uint8_t GetKey(Layer& io);
// A key, or the ending the guards found due while it waited for one (the
// carrier lost, the idle limit, the time limit), with no key: for a prompt
// after which the door must still do what it told the caller it is doing.
// The ending is not carried out but held (DoorState::HeldEnding), for the
// caller to carry out with EndVisit (io/guards.h) once that is done; the
// guards carry it out themselves if that takes longer than two seconds.
struct KeyOrEnding {
  uint8_t key = 0;
  std::optional<VisitEnd> ending;
};
KeyOrEnding GetKeyOrEnding(Layer& io);
// One pass of GetKey without waiting: the key or 0. Leaves IdleSeconds 0.
uint8_t PollKey(Layer& io);
// PollKey that also hands out an escape sequence the caller sent, which
// GetKey and PollKey pass over as no key; a key of 0 when there is nothing.
DecodedKey PollDecoded(Layer& io);
bool KeyWaiting(Layer& io);
// Throws away every key typed ahead, on both sides.
void PurgeInput(Layer& io);

}  // namespace zorpy

#endif  // ZORPY_IO_KEY_INPUT_H_
