// The door I/O layer for one run: its three records, the local screen and
// the host it runs on. Every operation of the layer takes it first.
#ifndef ZORPY_IO_LAYER_H_
#define ZORPY_IO_LAYER_H_

#include <cstdint>
#include <string>

#include "host/env.h"
#include "io/key_decoder.h"
#include "io/local_console.h"
#include "io/records.h"

namespace zorpy {

struct Layer {
  explicit Layer(const Env& host) : env(host) {}
  // The line's wait check reaches this layer: it goes with it.
  ~Layer() {
    if (env.line) env.line->SetWaitCheck(nullptr);
  }
  Layer(const Layer&) = delete;
  Layer& operator=(const Layer&) = delete;

  Env env;
  CallerInfo info;
  DoorSettings settings;
  DoorState state;
  LocalConsole screen;
  KeyDecoder keys;  // the caller's bytes on their way to being keys
  int bells_sounded = 0;  // local bells already passed to the console device
  uint64_t painted_version = ~uint64_t{0};  // the screen as last painted
  std::string caller_utf8;  // room for the caller's bytes turned into UTF-8

  // A caller is on the line (BaudRate is not 0).
  bool Remote() const { return info.BaudRate != 0; }
};

// Shows the local screen on the sysop's terminal and writes out the caller's
// queued bytes; done before every wait.
void PrepareToWait(Layer& io);

// Writes out what is queued for a caller whose carrier is still there.
void WriteOutToCaller(Layer& io);

// Pauses for `ms` milliseconds after PrepareToWait.
void Pause(Layer& io, int ms);

// Whole seconds of the monotonic clock, which the guards count time in.
int32_t ElapsedClock(Layer& io);

}  // namespace zorpy

#endif  // ZORPY_IO_LAYER_H_
