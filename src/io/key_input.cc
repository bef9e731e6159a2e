#include "io/key_input.h"

#include "io/guard_counts.h"
#include "io/guards.h"
#include "io/line/caller_charset.h"
#include "io/ready_check.h"
#include "io/wait.h"

namespace zorpy {

namespace {

// Feeds the decoder one byte of the caller's, when the pass's reading of the
// line found one waiting, and hands out what is decoded; nothing (a key of 0)
// while a sequence is still coming.
DecodedKey RemoteKey(Layer& io, const LineStatus& line) {
  KeyDecoder& decoder = io.keys.decoder;
  if (!decoder.Ready() && line.data_waiting) {
    uint8_t byte = io.line.Receive();
    if (io.keys.RemoteKeyFilter) byte = io.keys.RemoteKeyFilter(byte);
    decoder.SetUtf8(io.settings.Charset == CallerCharset::kUtf8);
    decoder.Feed(byte, io.env.clock->MonotonicMs());
    io.guards.IdleSeconds = 0;
  }
  return decoder.Ready() ? decoder.Take() : DecodedKey{};
}

// The sysop's next key. An extended key, which the keyboard gives as 0 and
// its scan code, is no key (0 here), as a caller's cursor or function key
// is none: its scan code would otherwise type a letter ("H" for Up).
uint8_t LocalKey(Layer& io) {
  uint8_t byte = io.env.console->ReadKey();
  if (io.keys.LocalScanCodeNext) {
    io.keys.LocalScanCodeNext = false;
    return 0;
  }
  if (byte == 0) {
    if (io.env.console->KeyPending()) {
      io.env.console->ReadKey();
    } else {
      io.keys.LocalScanCodeNext = true;
    }
  }
  return byte;
}

// One pass of GetKey's wait; `waiting` tells whether there was input. The
// guards carry out the ending they find, or with `due` hand it back there.
DecodedKey KeyPass(Layer& io, bool& waiting, std::optional<VisitEnd>* due = nullptr) {
  CountTime(io.guards, *io.env.clock, io.settings.TimeCounting);
  if (io.line.OnLine()) io.keys.decoder.Expire(io.env.clock->MonotonicMs());
  // The pass's one reading of the line, for the caller's key and the
  // carrier guard alike.
  LineStatus line = io.line.Poll();
  bool remote = io.line.Live() && (io.keys.decoder.Ready() || line.data_waiting);
  DecodedKey got;
  waiting = io.env.console->KeyPending() || (ReadyCheck(io) && remote);
  if (waiting) {
    if (io.settings.LocalKeys && io.env.console->KeyPending()) {
      got.byte = LocalKey(io);
      io.guards.IdleSeconds = 0;
    } else if (io.line.Live() && io.settings.RemoteKeys) {
      got = RemoteKey(io, line);
    }
  }
  if (due) {
    *due = GuardSteps(io, line);
  } else {
    RunGuards(io, line);
  }
  return got;
}

bool IsKey(const DecodedKey& got) {
  return got.kind == DecodedKey::Kind::kKey && got.byte != 0;
}

// GetKey's wait; with `hold`, an ending the guards find is handed back.
KeyOrEnding AwaitKey(Layer& io, Wait wait, bool hold) {
  if (!ReadyCheck(io)) return {};
  io.guards.IdleWarned = false;
  for (;;) {
    bool waiting = false;
    std::optional<VisitEnd> due;
    DecodedKey got = KeyPass(io, waiting, hold ? &due : nullptr);
    if (due) return KeyOrEnding{0, due};
    if (IsKey(got) || wait == Wait::kPollOnce) return {IsKey(got) ? got.byte : uint8_t{0}, {}};
    if (waiting) continue;
    // An ESC waits no longer than its window for the rest of a sequence.
    if (int64_t window = io.keys.decoder.WindowLeftMs(io.env.clock->MonotonicMs());
        window >= 0) {
      AwaitInput(io, static_cast<int>(window));
    } else if (io.settings.TimeSlicing) {
      // The time slice blocks until input or the next whole second, so it
      // ends the pass: the guards then see the seconds counted right after
      // it, not a second late, and a single poll never blocks.
      TimeSlice(io);
    }
  }
}

}  // namespace

uint8_t GetKey(Layer& io) {
  return GetKey(io, io.settings.WaitForKey ? Wait::kForKey : Wait::kPollOnce);
}

uint8_t GetKey(Layer& io, Wait wait) { return AwaitKey(io, wait, false).key; }

KeyOrEnding GetKeyOrEnding(Layer& io) {
  KeyOrEnding got = AwaitKey(io, Wait::kForKey, true);
  if (got.ending) {
    io.state.HeldEnding = got.ending;
    io.state.HeldSinceMs = io.env.clock->MonotonicMs();
  }
  return got;
}

DecodedKey PollDecoded(Layer& io) {
  if (!ReadyCheck(io)) return DecodedKey{};
  io.guards.IdleWarned = false;
  bool waiting = false;
  DecodedKey got = KeyPass(io, waiting);
  io.guards.IdleSeconds = 0;
  return got;
}

uint8_t PollKey(Layer& io) {
  DecodedKey got = PollDecoded(io);
  return got.kind == DecodedKey::Kind::kKey ? got.byte : 0;
}

bool KeyWaiting(Layer& io) {
  if (io.env.console->KeyPending()) return true;
  return ReadyCheck(io) && io.line.Live() &&
         (io.keys.decoder.Ready() || io.line.Poll().data_waiting);
}

void PurgeInput(Layer& io) {
  if (!ReadyCheck(io)) return;
  while (io.env.console->KeyPending()) LocalKey(io);
  if (io.line.OnLine()) {
    io.line.Purge();
    io.keys.decoder.Purge();
  }
}

}  // namespace zorpy
