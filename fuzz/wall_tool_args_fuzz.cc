// zorpy-wall's command line on any arguments: the input cut at each NUL
// into words. Whatever they are, a command taken is one the tool can carry
// out as its usage says, and one refused has a one-line reason.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_host.h"
#include "tool/wall_tool_args.h"

using namespace zorpy;

namespace {

// 1 to 78 characters of printable ASCII, as the tool takes a text.
bool PrintableText(const std::string& text) {
  if (text.empty() || text.size() > 78) return false;
  for (char c : text)
    if (c < ' ' || c > '~') return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> args;
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  while (!rest.empty()) {
    size_t end = rest.find('\0');
    args.emplace_back(rest.substr(0, end));
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  WallToolCommand command;
  std::string error;
  if (!ParseWallToolArgs(args, &command, &error)) {
    Expect(!error.empty() && error.find('\n') == std::string::npos, "a refusal not one line");
    return 0;
  }
  Expect(!command.wall_dir.empty(), "an empty wall directory");
  switch (command.kind) {
    case WallToolCommand::kSet:
      Expect(PrintableText(command.text), "a text the composer would not take");
      Expect(command.anonymous || PrintableText(command.author), "an author out of bounds");
      Expect(command.colour >= 0 && command.colour <= 15, "a colour out of bounds");
      break;
    case WallToolCommand::kLog:
      Expect(command.lines >= 1 && command.lines <= 100000, "a line count out of bounds");
      break;
    case WallToolCommand::kHistory:
      Expect(command.last >= 0 && command.last <= 100000, "a record count out of bounds");
      break;
    case WallToolCommand::kDelete:
    case WallToolCommand::kRestore:
      Expect(command.id.size() >= 4 && command.id.size() <= 16 &&
                 command.id.find_first_not_of("0123456789abcdef") == std::string::npos,
             "an id that is not 4 to 16 lower-case hex digits");
      break;
    case WallToolCommand::kIbol:
      Expect(!command.area.empty(), "no echo area");
      Expect(PrintableText(command.origin), "an origin out of bounds");
      Expect(PrintableText(command.board) && command.board.size() <= 35,
             "a board name out of bounds");
      break;
    case WallToolCommand::kShow:
    case WallToolCommand::kClear:
      break;
    case WallToolCommand::kHelp:
    case WallToolCommand::kVersion:
      Expect(args.size() == 1, "--help or --version taken beside other arguments");
      break;
    default:
      Expect(false, "no command");
  }
  return 0;
}
