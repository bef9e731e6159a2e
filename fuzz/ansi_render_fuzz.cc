// The local ANSI renderer on any bytes. The first byte picks the number of
// line ends (0 to 3) and whether the local bell is on; the rest is cut at
// each LF into lines given one after another to OutAnsiLine, so that colours
// and cursor places carry from one to the next. The caller must get every
// line unchanged, and the local cursor stay in the text window.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_host.h"
#include "io/local_render.h"

using namespace zorpy;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  int ends = data[0] & 3;
  bool bell = (data[0] & 4) != 0;
  std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);

  FuzzHost host;
  Layer io(host.env());
  OpenForCaller(io, host, kAnsi);
  io.settings.LocalBell = bell;
  std::string want;
  for (;;) {
    size_t lf = text.find('\n');
    std::string_view line = text.substr(0, lf);
    OutAnsiLine(io, line, ends);
    want += line;
    for (int i = 0; i < ends; ++i) want += "\r\n";
    Expect(CursorInWindow(io.screen), "the cursor left the window");
    if (lf == std::string_view::npos) break;
    text.remove_prefix(lf + 1);
  }
  Expect(host.line.sent == want, "the caller did not get the lines unchanged");
  Expect(io.state.LastError == kOk, "LastError after ANSI lines");
  return 0;
}
