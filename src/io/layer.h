// The door's I/O layer for one run, its composition root: the host it runs
// on and the named parts the layer's operations work through. Each part has
// its own header saying what it owns and promises; a function takes the
// parts it uses, and the whole Layer only where it works through several
// (see doc/design.md). The run's configuration is read-only here: its owner
// settles it during start-up and outlives the layer.
#ifndef ZORPY_IO_LAYER_H_
#define ZORPY_IO_LAYER_H_

#include <cstdint>

#include "host/env.h"
#include "io/display/settled_colours.h"
#include "io/guard_counts.h"
#include "io/keys/key_path.h"
#include "io/line/caller_line.h"
#include "io/line_input_setup.h"
#include "io/run_config.h"
#include "io/run_state.h"
#include "io/screen/local_console.h"

namespace zorpy {

struct Layer {
  Layer(const Env& host, const RunConfig& config)
      : env(host), info(config.info), settings(config.settings) {}
  Layer(const Layer&) = delete;
  Layer& operator=(const Layer&) = delete;

  Env env;
  const CallerInfo& info;        // the caller, as the drop file and start-up say
  const DoorSettings& settings;  // the switches, limits and colours
  DoorState state;               // what the run has found out and done
  GuardCounts guards;            // time left, idle seconds, warnings given
  KeyPath keys;                  // the caller's bytes on their way to being keys
  LineInputSetup line_input;     // what the next InputLine takes and shows
  CallerLine line{env.line, info, settings, state};
  LocalConsole screen;  // the sysop's screen: the model, shown at each wait
  SettledColours settled_colours;  // what the display files shown left the colours at
};

}  // namespace zorpy

#endif  // ZORPY_IO_LAYER_H_
