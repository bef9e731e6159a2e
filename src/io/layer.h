// The door I/O layer for one run: its three records, the caller's line, the
// local screen and the host it runs on. It is the run's composition root.
#ifndef ZORPY_IO_LAYER_H_
#define ZORPY_IO_LAYER_H_

#include <cstdint>
#include <string>

#include "host/env.h"
#include "io/caller_line.h"
#include "io/key_decoder.h"
#include "io/local_console.h"
#include "io/records.h"

namespace zorpy {

struct Layer {
  explicit Layer(const Env& host) : env(host) {}
  Layer(const Layer&) = delete;
  Layer& operator=(const Layer&) = delete;

  Env env;
  CallerInfo info;
  DoorSettings settings;
  DoorState state;
  CallerLine line{env.line, info, settings, state};
  LocalConsole screen;
  KeyDecoder keys;  // the caller's bytes on their way to being keys
  int bells_sounded = 0;  // local bells already passed to the console device
  uint64_t painted_version = ~uint64_t{0};  // the screen as last painted
};

// Whole seconds of the monotonic clock, which the guards count time in.
int32_t ElapsedClock(Clock& clock);

}  // namespace zorpy

#endif  // ZORPY_IO_LAYER_H_
