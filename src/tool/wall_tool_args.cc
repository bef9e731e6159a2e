/*
 * Turns the words of zorpy-wall's command line into a WallToolCommand, or into one message saying
 * why they are refused. A Parser walks the words once, from left to right: first the options that
 * stand before the command's name, then the name, then that command's own options. What depends on
 * several options together is checked after the last word. Results go straight into the caller's
 * command as they are read, so after a refusal it may be partly filled and only the error message
 * counts. Words repeated in messages as unknown go through Escaped first.
 */
#include "tool/wall_tool_args.h"

#include <charconv>
#include <cstddef>
#include <string_view>
#include <utility>
#include <vector>

#include "io/run_config.h"
#include "io/text.h"
#include "tool/message_text.h"

namespace zorpy {

namespace {

// The longest one-liner the door's composer takes (an ANSI caller's box).
constexpr size_t kMaxTextLength = 78;

// True for an empty text as well, so callers that need something in it test for that themselves.
bool Printable(std::string_view text) {
  return text.find_first_not_of(PrintableAscii()) == std::string_view::npos;
}

// Keeps control bytes of a mistyped word from acting on the terminal that shows the message.
std::string Quoted(std::string_view word) { return "\"" + Escaped(word) + "\""; }

// A whole decimal number from `low` to `high`.
bool Number(std::string_view text, int low, int high, int* value) {
  const char* end = text.data() + text.size();
  // from_chars takes no leading blank or plus sign and reports a number too large for an int. The
  // test of `at` refuses what is left over, as in "12x". *value may have changed even when the
  // answer is false: "99" for a colour is stored and then found too high.
  auto [at, ec] = std::from_chars(text.data(), end, *value);
  return !text.empty() && ec == std::errc() && at == end && *value >= low && *value <= high;
}

// A record's id, or its first digits (4 at least), in either case.
bool RecordId(std::string_view text, std::string* id) {
  if (text.size() < 4 || text.size() > 16) return false;
  id->clear();
  for (char c : text) {
    // Kept in lower case, so "3FA9" and "3fa9" name the same record.
    if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    *id += c;
  }
  return true;
}

// Good for one Parse: the position and the options seen are not reset. It keeps references, so the
// arguments, the command and the error must outlive it.
class Parser {
 public:
  Parser(const std::vector<std::string>& args, WallToolCommand* command, std::string* error)
      : args_(args), command_(*command), error_(*error) {}

  bool Parse() {
    // Taken only as the sole argument: in "show --help" it is an unknown option of show.
    if (args_.size() == 1 && (args_[0] == "--help" || args_[0] == "--version")) {
      command_.kind = args_[0] == "--help" ? WallToolCommand::kHelp : WallToolCommand::kVersion;
      return true;
    }
    if (!Next()) return Fail("no command given");
    // These two options count only before the command's name; the first word that is neither is
    // taken for the name, even if it begins with a dash.
    for (;;) {
      if (word_ == "-d") {
        // Once comes before Value, so a repeated option is reported as such even when its value is
        // missing too.
        if (!Once() || !Value()) return false;
        if (value_.empty()) return Fail("-d needs a directory");
        command_.wall_dir = value_;
      } else if (word_ == "--user") {
        if (!Once() || !Value()) return false;
        if (value_.empty()) return Fail("--user needs USER or USER:GROUP");
        command_.user = value_;
      } else {
        break;
      }
      if (!Next()) return Fail("no command given");
    }
    // A copy, since Next overwrites word_ and later messages still name the command.
    std::string name = word_;
    if (name == "show") {
      command_.kind = WallToolCommand::kShow;
    } else if (name == "set") {
      command_.kind = WallToolCommand::kSet;
    } else if (name == "clear") {
      command_.kind = WallToolCommand::kClear;
    } else if (name == "log") {
      command_.kind = WallToolCommand::kLog;
    } else if (name == "history") {
      command_.kind = WallToolCommand::kHistory;
    } else if (name == "delete") {
      command_.kind = WallToolCommand::kDelete;
    } else if (name == "restore") {
      command_.kind = WallToolCommand::kRestore;
    } else if (name == "ibol") {
      command_.kind = WallToolCommand::kIbol;
    } else {
      return Fail("unknown command " + Quoted(name));
    }
    // An empty text and a missing one get different messages. The author has a default, so only
    // the flag tells whether one was given.
    bool has_text = false, has_author = false;
    // Kept as typed until the loop is over, so that CheckIbol can report the options of ibol in a
    // fixed order, whatever order they came in.
    std::string address;
    while (Next()) {
      // Only option_ takes the other spelling; word_ stays as typed, so messages quote what the
      // user wrote.
      if (word_ == "--color") option_ = "--colour";
      if (word_ == "--center") option_ = "--centre";
      // Done before the option is known to belong to the command. As the list also holds what
      // stood before the name, "-d a show -d b" is refused as given twice. Values are taken by
      // Value and do not come through here, so a text that begins with a dash is no option.
      if (word_.starts_with("-") && !Once()) return false;
      if (command_.kind == WallToolCommand::kShow && word_ == "--plain") {
        command_.plain = true;
      } else if (command_.kind == WallToolCommand::kLog && word_ == "-n") {
        if (!Value()) return false;
        if (!Number(value_, 1, 100000, &command_.lines))
          return Fail("-n needs a number from 1 to 100000");
      } else if (command_.kind == WallToolCommand::kSet && word_ == "--text") {
        if (!Value()) return false;
        command_.text = value_;
        has_text = true;
      } else if (command_.kind == WallToolCommand::kSet && word_ == "--author") {
        if (!Value()) return false;
        command_.author = value_;
        has_author = true;
      } else if (command_.kind == WallToolCommand::kSet && word_ == "--anonymous") {
        command_.anonymous = true;
      } else if (command_.kind == WallToolCommand::kSet && option_ == "--colour") {
        if (!Value()) return false;
        // Sets the colour even when it is out of range, but then the parse fails.
        if (!Number(value_, 1, 15, &command_.colour))
          return Fail(word_ + " needs a number from 1 to 15");
      } else if (command_.kind == WallToolCommand::kSet && option_ == "--centre") {
        command_.centred = true;
      } else if (command_.kind == WallToolCommand::kHistory && word_ == "--last") {
        if (!Value()) return false;
        if (!Number(value_, 1, 100000, &command_.last))
          return Fail("--last needs a number from 1 to 100000");
      } else if (command_.kind == WallToolCommand::kHistory && word_ == "--json") {
        command_.json = true;
      } else if (TakesId() && command_.id.empty() && !word_.starts_with("-")) {
        if (!RecordId(word_, &command_.id))
          return Fail("the ID must be 4 to 16 hex digits, as history shows them");
      } else if (TakesId()) {
        return Fail(command_.id.empty() ? "unknown option " + Quoted(word_) + " for " + name
                                        : name + " takes one ID");
      } else if (command_.kind == WallToolCommand::kIbol && word_ == "--area") {
        if (!Value()) return false;
        command_.area = value_;
      } else if (command_.kind == WallToolCommand::kIbol && word_ == "--address") {
        if (!Value()) return false;
        address = value_;
      } else if (command_.kind == WallToolCommand::kIbol && word_ == "--origin") {
        if (!Value()) return false;
        command_.origin = value_;
      } else if (command_.kind == WallToolCommand::kIbol && word_ == "--board") {
        if (!Value()) return false;
        command_.board = value_;
      } else {
        return Fail("unknown option " + Quoted(word_) + " for " + name);
      }
    }
    // From here on the checks need the complete line, since options may come in any order.
    if (TakesId() && command_.id.empty()) return Fail(name + " needs the ID of a record");
    if (command_.kind == WallToolCommand::kIbol) return CheckIbol(address);
    if (command_.kind != WallToolCommand::kSet) return true;
    if (!has_text) return Fail("set needs --text");
    // The length is checked before the characters because Printable lets an empty text pass.
    if (command_.text.empty() || command_.text.size() > kMaxTextLength)
      return Fail("the text must be 1 to 78 characters");
    if (!Printable(command_.text))
      return Fail("the text must be printable ASCII (space to tilde)");
    // Compares flags, not values: giving the default name explicitly together with --anonymous is
    // refused too.
    if (has_author && command_.anonymous) return Fail("--author and --anonymous exclude each other");
    // Also runs over the default author, which therefore has to pass these same limits.
    if (command_.author.empty() || command_.author.size() > kMaxTextLength ||
        !Printable(command_.author))
      return Fail("the author must be 1 to 78 characters of printable ASCII");
    return true;
  }

 private:
  // The address is parsed before the origin is checked, because its length decides how long the
  // origin may be.
  bool CheckIbol(const std::string& address) {
    if (command_.area.empty()) return Fail("ibol needs --area, the echo area's directory");
    // A missing --address arrives as an empty string and gets the same message as a malformed one.
    std::optional<FtnAddress> parsed = ParseFtnAddress(address);
    if (!parsed) return Fail("ibol needs --address ZONE:NET/NODE[.POINT], such as 21:1/100");
    command_.address = *parsed;
    // The origin line, " * Origin: TEXT (ADDRESS)", within what readers show.
    size_t room = OriginLine("", command_.address).size();
    // The sizes are unsigned, so without the comparison a long address would wrap round to a huge
    // room. With a room of 0 no text passes.
    room = room < kMaxOriginLine ? kMaxOriginLine - room : 0;
    if (command_.origin.empty() || command_.origin.size() > room || !Printable(command_.origin))
      return Fail("--origin must be 1 to " + std::to_string(room) +
                  " characters of printable ASCII");
    // The 35 in the message is written out and has to be kept equal to kNameWidth, as the 78 of
    // set to kMaxTextLength.
    if (command_.board.empty() || command_.board.size() > kNameWidth ||
        !Printable(command_.board))
      return Fail("--board must be 1 to 35 characters of printable ASCII");
    return true;
  }

  // Moves to the next word and makes option_ the same, which ends the effect of an alias from the
  // word before. At the end both keep their old values.
  bool Next() {
    if (at_ >= args_.size()) return false;
    word_ = args_[at_++];
    option_ = word_;
    return true;
  }
  // The option in `option_` is given for the first time; a second time is
  // refused, since which of the two was meant is anybody's guess.
  bool Once() {
    // Compares the options, not the spellings: "--color 3 --colour 4" is one option twice, and the
    // message then names both words.
    for (const auto& [option, word] : given_) {
      if (option != option_) continue;
      return Fail(word == word_ ? word_ + " given twice" : word + " and " + word_ + " both given");
    }
    given_.emplace_back(option_, word_);
    return true;
  }
  // Takes the next word whatever it looks like: "-n -5" yields "-5", which Number then refuses.
  // word_ stays the option, for messages about the value.
  bool Value() {
    if (at_ >= args_.size()) return Fail(word_ + " needs a value");
    value_ = args_[at_++];
    return true;
  }
  bool TakesId() const {
    return command_.kind == WallToolCommand::kDelete || command_.kind == WallToolCommand::kRestore;
  }
  // Returns false so that a check can refuse and leave in one statement.
  bool Fail(std::string message) {
    error_ = std::move(message);
    return false;
  }

  const std::vector<std::string>& args_;
  WallToolCommand& command_;
  std::string& error_;
  // The first word not yet read; Next and Value both advance it.
  size_t at_ = 0;
  std::string word_, value_;
  std::string option_;              // the word as the option it stands for
  // The options given so far, each with the word it was given as.
  std::vector<std::pair<std::string, std::string>> given_;
};

}  // namespace

std::string WallToolHelp() {
  return std::string(kWallToolUsage) +
         "Shows, sets or clears the one-liner of the wall in WALL_DIR (the current\n"
         "directory without -d) as the door zorpy does, prints the end of its\n"
         "activity log, lists, deletes and restores the records of its history,\n"
         "and shares it with other boards over an echomail area (ibol).\n"
         "--color and --center are taken for --colour and --centre. See zorpy-wall(6).\n"
         "\n"
         "  --help     show this and exit\n"
         "  --version  show the version and exit\n";
}

// The backslash is escaped as well, as \x5c, so that an escape in the result cannot be mistaken
// for characters that were typed. An ESC byte becomes \x1b.
std::string Escaped(std::string_view text) {
  static const char kDigits[] = "0123456789abcdef";
  std::string shown;
  for (char c : text) {
    // Where char is signed, a byte from 0x80 up would be negative, and so would the index made
    // from its upper half.
    auto byte = static_cast<unsigned char>(c);
    if (byte >= ' ' && byte <= '~' && c != '\\') {
      shown += c;
    } else {
      ((shown += "\\x") += kDigits[byte >> 4]) += kDigits[byte & 15];
    }
  }
  return shown;
}

bool ParseWallToolArgs(const std::vector<std::string>& args, WallToolCommand* command,
                       std::string* error) {
  return Parser(args, command, error).Parse();
}

}  // namespace zorpy
