/*
 * Plays a caller and a sysop against a running door by waiting for a text and then sending keys,
 * and builds the data that tests compare the results with. A visit is a chain of Answer calls
 * joined by &&, so a missing prompt stops it there. Expect moves a mark through the received bytes
 * and so consumes them in order, while Sees looks at the screen as a whole and consumes nothing.
 */
#include "testing/test_caller.h"

#include <algorithm>

#include "io/line/caller_charset.h"
#include "wall/colour_picker.h"

namespace zorpy {

std::string DropFile(const BoardCall& call) {
  std::string bytes;
  for (const std::string& line :
       {std::string("THE DEMO BOARD"), std::string("JOHN"), std::string("SYSOP"),
        std::string(call.rate ? "COM1" : "COM0"), std::to_string(call.rate), std::string("0"),
        call.first_name, call.last_name, std::string("SPRINGFIELD"),
        std::to_string(call.emulation), std::string("100"), std::to_string(call.minutes)}) {
    (bytes += line) += "\r\n";
  }
  return bytes;
}

OneLinerEntry EntryFor(const Writing& writing, std::string_view caller) {
  OneLinerEntry entry;
  entry.Author = writing.anonymous ? std::string(kAnonymousAuthor) : std::string(caller);
  entry.Text = writing.text;
  entry.Centred = writing.centred;
  // Without a match the entry keeps the colours it was constructed with.
  for (const ColourChoice& choice : ColourChoices) {
    if (choice.entry != writing.colour) continue;
    entry.TextColour = choice.TextColour;
    entry.AnsiColour = choice.AnsiColour;
    break;
  }
  return entry;
}

std::vector<std::string> UntimedLines(std::string_view bytes) {
  std::vector<std::string> lines;
  while (!bytes.empty()) {
    // Without a line end left, end is npos and substr takes the rest. Bytes that end in CR LF give
    // no empty last line: "a1", CR LF, "b", CR LF gives a# and b.
    size_t end = bytes.find("\r\n");
    std::string line(bytes.substr(0, end));
    std::replace_if(line.begin(), line.end(), [](char c) { return c >= '0' && c <= '9'; }, '#');
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    bytes.remove_prefix(end + 2);
  }
  return lines;
}

std::optional<std::u32string> DecodeUtf8(std::string_view bytes) {
  std::u32string text;
  for (size_t i = 0; i < bytes.size();) {
    uint8_t lead = static_cast<uint8_t>(bytes[i]);
    size_t length = static_cast<size_t>(Utf8SequenceLength(lead));
    if ((length == 1 && lead >= 0x80) || i + length > bytes.size()) return std::nullopt;
    // The shift leaves the lead byte's payload bits: for E2 82 AC the length is 3 and the mask
    // 0x0f, so c goes from 0x2 to 0x82 and then to 0x20ac.
    char32_t c = length == 1 ? lead : lead & (0x7f >> length);
    for (size_t k = 1; k < length; ++k) {
      uint8_t byte = static_cast<uint8_t>(bytes[i + k]);
      if ((byte & 0xc0) != 0x80) return std::nullopt;
      c = c << 6 | (byte & 0x3f);
    }
    // The least value that needs a sequence of that length, indexed by it: E0 80 80 decodes to 0,
    // below 0x800, and is refused.
    constexpr char32_t kLeast[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < kLeast[length]) return std::nullopt;
    text += c;
    i += length;
  }
  return text;
}

bool Caller::Expect(std::string_view text, int timeout_ms) {
  if (!failure_.empty()) return false;
  if (!door_.ReadUntil(text, timeout_ms, mark_)) {
    failure_ = "never received \"" + std::string(text) + "\" (the door: " + door_.Ending() +
               "; after the last prompt it sent " +
               std::to_string(door_.received().size() - mark_) + " bytes)";
    return false;
  }
  // ReadUntil has just found the text from the same mark, so this find succeeds and the mark lands
  // past it; a prompt must then be sent again to match again.
  mark_ = door_.received().find(text, mark_) + text.size();
  return true;
}

bool Caller::Answer(std::string_view prompt, std::string_view keys) {
  if (!Expect(prompt)) return false;
  door_.Send(keys);
  return true;
}

bool Caller::ArriveWithAnsi() {
  return Answer(kCursorRequest, "\x1b[12;40R") && Expect("ANSi Detected!") &&
         Answer(kTitlePrompt, " ");
}

bool Caller::ArrivePlain() {
  return Expect(kCursorRequest) && Expect("ANSi NOT Detected!") && Answer(kTitlePrompt, " ");
}

bool Caller::Write(const Writing& writing) {
  return Answer(kMenuPrompt, "w") && Answer(kColourPrompt, writing.colour + "\r") &&
         Answer("Characters in Length", writing.text + "\r") && Answer(kSavePrompt, "y") &&
         Answer(kAnonymousPrompt, writing.anonymous ? "y" : "n") &&
         Answer(kCentrePrompt, writing.centred ? "y" : "n") && Answer(kSavingPrompt, " ");
}

bool Caller::Read() { return Answer(kMenuPrompt, "r") && Answer(kReaderPrompt, " "); }

bool Caller::ReadWithHistory(int screens) {
  bool ok = Read();
  // All screens but the last ask for more: 3 screens take two keys here and one below.
  for (int screen = 1; ok && screen < screens; ++screen) ok = Answer(kHistoryMorePrompt, " ");
  return ok && Answer(kHistoryLastPrompt, " ");
}

bool Caller::Quit() { return Answer(kMenuPrompt, "q") && Answer(kQuitPrompt, " "); }

bool Caller::LogOff() {
  return Answer(kMenuPrompt, "l") && Answer(kLogOffQuestion, "y") &&
         Answer(kLogOffPrompt, " ");
}

const TestScreen& Sysop::screen() {
  screen_.Catch(local_ ? door_.received() : door_.sysop_received());
  return screen_;
}

bool Sysop::Sees(std::string_view text, int timeout_ms) {
  if (!failure_.empty()) return false;
  // The screen is fed again at each look, so on failure screen_ already holds the latest bytes for
  // the message.
  bool seen = door_.ReadUntilDone([&] { return screen().Shows(text); }, timeout_ms);
  if (!seen) {
    failure_ = "the screen never showed \"" + std::string(text) + "\" (the door: " +
               door_.Ending() + "); it shows:\n" + screen_.Text();
  }
  return seen;
}

bool Sysop::Answer(std::string_view prompt, std::string_view keys) {
  if (!Sees(prompt)) return false;
  if (local_) {
    door_.Send(keys);
  } else {
    door_.SysopTypes(keys);
  }
  return true;
}

}  // namespace zorpy
