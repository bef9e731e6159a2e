// What every fuzz target stands on: the host's test doubles, made afresh for
// each input (with the layer over them, as a FuzzRun), over one scratch node directory that lasts the whole fuzzing
// run (a directory for every input would cost more than the input's own
// work). A target that breaks an expectation aborts, which libFuzzer reports
// with the input.
#ifndef ZORPY_FUZZ_FUZZ_HOST_H_
#define ZORPY_FUZZ_FUZZ_HOST_H_

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "host/env.h"
#include "host/posix_files.h"
#include "io/layer.h"
#include "testing/fake_clock.h"
#include "testing/fake_console_device.h"
#include "testing/fake_line.h"
#include "testing/fake_speaker.h"
#include "testing/test_run.h"
#include "testing/test_temp_dir.h"

namespace zorpy {

struct FuzzHost {
  FakeClock clock;
  FakeConsoleDevice console{&clock};
  FakeLine line{&clock};
  FakeSpeaker speaker;

  static const TempDir& Node() {
    static const TempDir node;
    return node;
  }
  static PosixFiles& NodeFiles() {
    static PosixFiles files(Node().path());
    return files;
  }
  Env env() { return Env{&clock, &NodeFiles(), &line, &console, &speaker, nullptr, &clock}; }
};

// A run over the fuzz host, built as the unit tests build theirs.
using FuzzRun = BasicTestRun<FuzzHost>;

// Stops the run with `what` when `holds` is false.
inline void Expect(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "expectation broken: %s\n", what);
  std::abort();
}

// The local cursor is inside the text window.
inline bool CursorInWindow(const LocalConsole& screen) {
  return screen.ScreenColumn() >= screen.window_left() &&
         screen.ScreenColumn() <= screen.window_right() &&
         screen.ScreenRow() >= screen.window_top() && screen.ScreenRow() <= screen.window_bottom();
}

// A renderer's target: the first byte picks the number of line ends (0 to
// 3) and whether the local bell is on; the rest is cut at each LF into lines
// given one after another to `out_line` (OutAnsiLine or OutAvatarLine) in
// `emulation`, so that colours and cursor places carry from one to the next.
// The caller must get every line unchanged, and the local cursor stay in the
// text window.
inline void FuzzCodedLines(const uint8_t* data, size_t size, uint8_t emulation,
                           void (*out_line)(Layer&, std::string_view, int)) {
  if (size == 0) return;
  int ends = data[0] & 3;
  bool bell = (data[0] & 4) != 0;
  std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);

  FuzzRun run;
  FuzzHost& host = run.host;
  Layer& io = run.io;
  run.OpenForCaller(emulation);
  run.config.settings.LocalBell = bell;
  std::string want;
  for (;;) {
    size_t lf = text.find('\n');
    std::string_view line = text.substr(0, lf);
    out_line(io, line, ends);
    want += line;
    for (int i = 0; i < ends; ++i) want += "\r\n";
    Expect(CursorInWindow(io.screen), "the cursor left the window");
    if (lf == std::string_view::npos) break;
    text.remove_prefix(lf + 1);
  }
  Expect(host.line.sent == want, "the caller did not get the lines unchanged");
  Expect(io.state.LastError == kOk, "LastError after the coded lines");
}

}  // namespace zorpy

#endif  // ZORPY_FUZZ_FUZZ_HOST_H_
