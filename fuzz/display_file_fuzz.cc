// The display-file line cutter on any file. The first byte picks the mode
// (plain, ANSI or AVATAR, the caller's emulation with it); the rest is the
// file, shown by ShowOneFile. Whatever the file holds, the caller must get
// all of its bytes: as many as the file has (a line end of two bytes is sent
// as CR LF), and the same ones once CR and LF are left out.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_host.h"
#include "io/display_file.h"
#include "io/program_end.h"
#include "io/wait.h"

using namespace zorpy;

namespace {

std::string WithoutLineEnds(std::string_view bytes) {
  std::string kept;
  for (char c : bytes) {
    if (c != '\r' && c != '\n') kept += c;
  }
  return kept;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  uint8_t mode = static_cast<uint8_t>(data[0] % 3);
  std::string_view file(reinterpret_cast<const char*>(data) + 1, size - 1);
  FuzzHost::Node().Write("SCREEN.ANS", file);

  FuzzRun run;
  FuzzHost& host = run.host;
  Layer& io = run.io;
  run.OpenForCaller(mode);
  try {
    ShowOneFile(io, "SCREEN.ANS", mode);
  } catch (const ProgramEnd&) {
    Expect(false, "showing a file that opened ended the program");
  }
  Expect(io.state.LastError == kOk, "LastError after showing the file");
  Expect(host.line.sent.size() == file.size(), "the caller got more or fewer bytes than the file");
  Expect(WithoutLineEnds(host.line.sent) == WithoutLineEnds(file),
         "the caller got other bytes than the file's");
  PrepareToWait(io);  // the sysop's screen, a drawing put off drawn
  Expect(CursorInWindow(io.screen), "the cursor left the window");
  return 0;
}
