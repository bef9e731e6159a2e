#include "io/key_input.h"

#include <string>

#include "io/caller_charset.h"
#include "io/door_init.h"
#include "io/guards.h"
#include "io/open_link.h"

namespace zorpy {

namespace {

// How long the rest of a UTF-8 character may take to follow its first byte.
constexpr int kRestOfCharacterMs = 100;

uint8_t Filtered(const std::function<uint8_t(uint8_t)>& filter, uint8_t key) {
  return filter ? filter(key) : key;
}

uint8_t NextRemoteByte(Layer& io) {
  if (!io.held_remote_byte) return io.line.Receive();
  uint8_t byte = *io.held_remote_byte;
  io.held_remote_byte.reset();
  return byte;
}

bool AwaitRemoteByte(Layer& io, int timeout_ms) {
  int64_t until = io.env.clock->MonotonicMs() + timeout_ms;
  while (!io.line.Poll().data_waiting) {
    int64_t left = until - io.env.clock->MonotonicMs();
    if (left <= 0) return false;
    AwaitInput(io, static_cast<int>(left));
  }
  return true;
}

// A key from the caller (a byte is waiting). From a UTF-8 terminal, a
// character beyond ASCII comes as two to four bytes: they are read here as
// one key (Utf8Key). A byte that does not continue the character is kept as
// the next key.
uint8_t ReceiveRemoteKey(Layer& io) {
  uint8_t lead = NextRemoteByte(io);
  if (io.settings.Charset != CallerCharset::kUtf8) return lead;
  size_t length = static_cast<size_t>(Utf8SequenceLength(lead));
  std::string sequence(1, static_cast<char>(lead));
  while (sequence.size() < length && AwaitRemoteByte(io, kRestOfCharacterMs)) {
    uint8_t byte = io.line.Receive();
    if ((byte & 0xc0) != 0x80) {
      io.held_remote_byte = byte;
      break;
    }
    sequence += static_cast<char>(byte);
  }
  return Utf8Key(sequence);
}

}  // namespace

uint8_t GetKey(Layer& io) {
  return GetKey(io, io.settings.WaitForKey ? Wait::kForKey : Wait::kPollOnce);
}

uint8_t GetKey(Layer& io, Wait wait) {
  if (!ReadyCheck(io)) return 0;
  uint8_t key = 0;
  io.state.IdleWarned = false;
  for (;;) {
    CountTime(io);
    // The pass's one reading of the line, for the caller's key and the
    // carrier guard alike.
    LineStatus line = io.line.Poll();
    bool remote_key = io.line.Live() && (io.held_remote_byte || line.data_waiting);
    bool waiting = io.env.console->KeyPending() || (ReadyCheck(io) && remote_key);
    if (waiting) {
      if (io.settings.LocalKeys && io.env.console->KeyPending()) {
        key = Filtered(io.settings.LocalKeyFilter, io.env.console->ReadKey());
        io.state.IdleSeconds = 0;
      } else if (io.settings.RemoteKeys && remote_key) {
        key = Filtered(io.settings.RemoteKeyFilter, ReceiveRemoteKey(io));
        io.state.IdleSeconds = 0;
      }
    }
    RunGuards(io, line);
    if (key != 0 || wait == Wait::kPollOnce) return key;
    // The time slice blocks until input or the next whole second, so it ends
    // the pass: the guards then see the seconds counted right after it, not
    // a second late, and a single poll never blocks.
    if (!waiting && io.settings.TimeSlicing) TimeSlice(io);
  }
}

uint8_t PollKey(Layer& io) {
  uint8_t key = GetKey(io, Wait::kPollOnce);
  io.state.IdleSeconds = 0;
  return key;
}

bool KeyWaiting(Layer& io) {
  if (io.env.console->KeyPending()) return true;
  return ReadyCheck(io) && io.line.Live() &&
         (io.held_remote_byte || io.line.Poll().data_waiting);
}

void PurgeInput(Layer& io) {
  if (!ReadyCheck(io)) return;
  while (io.env.console->KeyPending()) io.env.console->ReadKey();
  if (io.line.Live()) {
    io.held_remote_byte.reset();
    io.line.Purge();
  }
}

}  // namespace zorpy
