// One run of the door in-process, as the unit tests, the fuzz targets and the
// screenshots tool build it, and the only place they build a Layer: the
// host's doubles, the run's configuration, the I/O layer over them and the
// door's own state over that, in that order, so that each goes before what
// it stands on. The doubles are FakeHost's unless a target brings its own
// (the fuzz host keeps one node directory; a test may put the real line or a
// real clock in). The test stands in for start-up: it sets the configuration
// in `config`, which the layer sees through its const view, and opens the
// layer with Open.
#ifndef ZORPY_TESTING_TEST_RUN_H_
#define ZORPY_TESTING_TEST_RUN_H_

#include <cstdint>
#include <utility>

#include "door/door_state.h"
#include "io/layer.h"
#include "io/open_link.h"
#include "testing/fake_host.h"

namespace zorpy {

// How a test's run is opened: the caller's terminal and line rate (0: local
// mode, nobody on the line), the status line's row (0: none) and the time
// the drop file gives.
struct Opening {
  uint8_t emulation = kPlain;
  int32_t rate = 2400;
  uint8_t status_row = 25;
  int32_t time_left = 3600;
  // What opening sent the caller is forgotten, so that the test sees only
  // what follows; kept for a test of what opening itself sends.
  bool forget_sent = true;
};

template <typename Host>
struct BasicTestRun {
  BasicTestRun() = default;
  // The host made from `args`: a FakeHost's start on the wall clock
  // (LocalTime), or another node's directory on the same wall (a path), or
  // what a test's own host takes.
  template <typename... Args>
  explicit BasicTestRun(Args&&... args) : host(std::forward<Args>(args)...) {}
  BasicTestRun(const BasicTestRun&) = delete;
  BasicTestRun& operator=(const BasicTestRun&) = delete;

  // Opens the layer as start-up leaves it (OpenLink). Fields set before and
  // not named here (the name, the limits) are kept.
  void Open(const Opening& opening) {
    config.info.Emulation = opening.emulation;
    config.info.BaudRate = opening.rate;
    config.info.TimeLeft = opening.time_left;
    OpenLink(io, config, opening.status_row);
    if constexpr (requires { host.line.sent.clear(); }) {
      if (opening.forget_sent) host.line.sent.clear();
    }
  }
  // A caller on the line in `emulation` at `rate` bps with an hour left, the
  // status line on row 25.
  void OpenForCaller(uint8_t emulation, int32_t rate = 2400) {
    Open({.emulation = emulation, .rate = rate});
  }

  Host host;
  RunConfig config;
  Layer io{host.env(), config};
  Door door{io};
};

using TestRun = BasicTestRun<FakeHost>;

// A host that lends another's doubles, for a test that looks at them once
// the run's layer has gone.
struct LentHost {
  explicit LentHost(FakeHost* host) : lender(host) {}
  FakeHost* lender;
  Env env() { return lender->env(); }
};

}  // namespace zorpy

#endif  // ZORPY_TESTING_TEST_RUN_H_
