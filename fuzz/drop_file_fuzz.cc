// The drop file reader on any bytes: ReadDropFile reads them as a file, in
// the blocks its reads return, and must fill CallerInfo exactly as
// ParseDropFile does from the whole contents at once, within the fields'
// widths, and without reporting a failure.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_host.h"
#include "io/drop_file.h"
#include "io/program_end.h"

using namespace zorpy;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view contents(reinterpret_cast<const char*>(data), size);
  FuzzHost::Node().Write("DORINFO1.DEF", contents);

  CallerInfo parsed;
  ParseDropFile(contents, &parsed);

  FuzzRun run;
  Layer& io = run.io;
  try {
    ReadDropFile(io, &run.config.info, "");
  } catch (const ProgramEnd&) {
    Expect(false, "reading a drop file that opened ended the program");
  }
  const CallerInfo& read = io.info;
  Expect(io.state.LastError == kOk, "LastError after reading the drop file");
  Expect(read.BbsName == parsed.BbsName && read.SysopName == parsed.SysopName &&
             read.CallerName == parsed.CallerName &&
             read.CallerLocation == parsed.CallerLocation && read.ComPort == parsed.ComPort &&
             read.BaudRate == parsed.BaudRate && read.Emulation == parsed.Emulation &&
             read.SecurityLevel == parsed.SecurityLevel && read.TimeLeft == parsed.TimeLeft,
         "the file read in blocks and the contents parsed at once differ");
  Expect(read.BbsName.size() <= kNameWidth && read.SysopName.size() <= kNameWidth &&
             read.CallerName.size() <= kNameWidth &&
             read.CallerLocation.size() <= kLocationWidth,
         "a name wider than its field");
  return 0;
}
