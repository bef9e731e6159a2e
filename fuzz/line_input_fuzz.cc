// InputLine fed any keys. From the input's end come the maximum (any 16-bit
// value), a byte of switches (upper-casing, local or remote keys, an echo
// character, a pre-typed text, a narrowed InputChars, a caller on a UTF-8
// terminal, whose characters beyond ASCII are single keys), the echo character
// and the pre-typed text's length; from its front the pre-typed text, then
// the keys, as FuzzedDataProvider hands them out. The keys run out into an idle caller, whom the guards end in time (the
// virtual clock runs the wait at once), or into the end of the local
// keyboard. The line returned stays within 80 bytes and holds only what
// could have been typed.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_host.h"
#include "io/line_input.h"
#include "io/program_end.h"

using namespace zorpy;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  int16_t maximum = input.ConsumeIntegral<int16_t>();
  uint8_t switches = input.ConsumeIntegral<uint8_t>();
  uint8_t echo = input.ConsumeIntegral<uint8_t>();
  std::string pre_typed = input.ConsumeBytesAsString(input.ConsumeIntegralInRange<size_t>(0, 100));
  std::string keys = input.ConsumeRemainingBytesAsString();

  FuzzRun run;
  FuzzHost& host = run.host;
  Layer& io = run.io;
  if (switches & 2) {
    run.config.info.TimeLeft = 3600;
    OpenLink(io, run.config, 25);  // local: the sysop types, and the keyboard ends after
    host.console.Type(keys);
    host.console.EndKeys();
  } else {
    run.OpenForCaller(kPlain);
    host.line.Send(keys);
  }
  if (switches & 4) io.line_input.EchoChar = echo;
  if (switches & 8) io.line_input.PreTyped = pre_typed;
  if (switches & 16) io.line_input.InputChars = "0123456789";
  if (switches & 32) run.config.settings.Charset = CallerCharset::kUtf8;
  // What may end up in the line: the pre-typed text, accepted characters
  // (upper-casing happens before the test) and the spaces of a TAB.
  std::string may = io.line_input.PreTyped + io.line_input.InputChars + " ";

  std::string line;
  try {
    line = InputLine(io, maximum, switches & 1);
  } catch (const ProgramEnd&) {
    return 0;  // the caller went idle or the keyboard ended
  }
  Expect(line.size() <= kLineWidth, "a line longer than 80 bytes");
  for (char c : line) Expect(may.find(c) != std::string::npos, "a byte that was never accepted");
  Expect(io.line_input.PreTyped.empty(), "PreTyped was not taken");
  return 0;
}
