// The cursor-report reader on any answer from a caller's terminal: the UTF-8
// probe (DetectUtf8) of an ANSI caller who sends the input's bytes. It may
// say UTF-8 only when the bytes hold a whole report, ESC "[" row ";" column
// "R", whose column is 2; and it returns within its polls, with nothing of
// the answer left over as a key.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_host.h"
#include "io/ansi_detect.h"
#include "io/key_input.h"
#include "io/program_end.h"

using namespace zorpy;

namespace {

// The line's bytes as data, telnet's commands taken out as the caller's
// line takes them out (IAC IAC is the byte 255), and NULs, which are no
// keys.
std::string WithoutTelnet(std::string_view bytes) {
  std::string data;
  for (size_t i = 0; i < bytes.size(); ++i) {
    uint8_t byte = static_cast<uint8_t>(bytes[i]);
    if (byte != 255) {
      if (byte != 0) data += bytes[i];
      continue;
    }
    if (++i >= bytes.size()) break;
    uint8_t command = static_cast<uint8_t>(bytes[i]);
    if (command == 255) {
      data += bytes[i];
    } else if (command >= 251) {
      ++i;  // its option
    } else if (command == 250) {
      while (i + 1 < bytes.size() && !(bytes[i] == '\xff' && bytes[i + 1] == '\xf0')) ++i;
      ++i;
    } else if (command < 240 && command != 0) {
      data += bytes[i];
    }
  }
  return data;
}

// Whether `bytes` hold ESC "[" row ";" column "R", the row's digits (none
// is the default) and the column's each at most 999 with leading zeros
// allowed, and the column 2.
bool HoldsColumnTwo(std::string_view bytes) {
  for (size_t at = bytes.find("\x1b["); at != std::string_view::npos;
       at = bytes.find("\x1b[", at + 1)) {
    size_t i = at + 2;
    auto number = [&](int* value) {
      size_t start = i;
      *value = 0;
      while (i < bytes.size() && bytes[i] >= '0' && bytes[i] <= '9' && *value <= 999)
        *value = *value * 10 + (bytes[i++] - '0');
      return i > start && *value <= 999;
    };
    int row = 0, column = 0;
    if ((!number(&row) && row > 999) || i >= bytes.size() || bytes[i++] != ';') continue;
    if (number(&column) && i < bytes.size() && bytes[i] == 'R' && column == 2) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view answer(reinterpret_cast<const char*>(data), size);
  FuzzRun run;
  run.OpenForCaller(kAnsi);
  run.host.line.Send(answer);
  bool utf8 = false;
  try {
    utf8 = DetectUtf8(run.io);
  } catch (const ProgramEnd&) {
    Expect(false, "the probe ended the run");
  }
  Expect(!utf8 || HoldsColumnTwo(WithoutTelnet(answer)), "UTF-8 said without a report of column 2");
  return 0;
}
