// One run of the door in-process, as the unit tests, the fuzz targets and the
// screenshots tool build it: the host's doubles, the I/O layer over them and
// the door's own state over that, in that order. The doubles are FakeHost's
// unless a target brings its own (the fuzz host keeps one node directory).
#ifndef ZORPY_TESTING_TEST_RUN_H_
#define ZORPY_TESTING_TEST_RUN_H_

#include <cstdint>

#include "door/door_state.h"
#include "io/layer.h"
#include "io/open_link.h"
#include "testing/fake_host.h"

namespace zorpy {

template <typename Host>
struct BasicTestRun {
  BasicTestRun() = default;
  // The wall clock starts at `start` (FakeHost only).
  explicit BasicTestRun(LocalTime start) : host(start) {}
  BasicTestRun(const BasicTestRun&) = delete;
  BasicTestRun& operator=(const BasicTestRun&) = delete;

  // A caller on the line in `emulation` at `rate` bps with an hour left, the
  // status line on row 25, as start-up leaves it; what opening sent is
  // forgotten. Fields set before (the name, the limits) are kept.
  void OpenForCaller(uint8_t emulation, int32_t rate = 2400) {
    io.info.BaudRate = rate;
    io.info.Emulation = emulation;
    io.info.TimeLeft = 3600;
    OpenLink(io, 25);
    host.line.sent.clear();
  }

  Host host;
  Layer io{host.env()};
  Door door{io};
};

using TestRun = BasicTestRun<FakeHost>;

}  // namespace zorpy

#endif  // ZORPY_TESTING_TEST_RUN_H_
