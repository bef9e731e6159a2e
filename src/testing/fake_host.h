// Every host interface's test double in one place, over a fresh temporary
// node directory, so that a test can run the door in-process on virtual time.
#ifndef ZORPY_TESTING_FAKE_HOST_H_
#define ZORPY_TESTING_FAKE_HOST_H_

#include <string>

#include "host/env.h"
#include "host/posix_files.h"
#include "testing/fake_clock.h"
#include "testing/fake_console_device.h"
#include "testing/fake_line.h"
#include "testing/fake_speaker.h"
#include "testing/fake_system_log.h"
#include "testing/faulty_files.h"
#include "testing/test_temp_dir.h"

namespace zorpy {

struct FakeHost {
  FakeHost() = default;
  // The wall clock starts at `start` in place of the default day.
  explicit FakeHost(LocalTime start) : clock(start) {}
  // Another node on the same wall: its files are `node`'s, a directory
  // another run's host (or the test) made, in place of a fresh one.
  explicit FakeHost(const std::string& node) : disk(node) {}

  FakeClock clock;
  FakeConsoleDevice console{&clock};
  FakeLine line{&clock};
  FakeSpeaker speaker;
  FakeSystemLog system_log;
  TempDir dir;
  PosixFiles disk{dir.path()};
  FaultyFiles files{&disk, &clock};

  Env env() { return Env{&clock, &files, &line, &console, &speaker, &system_log, &clock}; }
};

}  // namespace zorpy

#endif  // ZORPY_TESTING_FAKE_HOST_H_
