/*
 * Turns a one-liner into an InterBBS message and an InterBBS message back into a one-liner, and
 * gives any message the identity it is known by. On the way out the text is parted where needed,
 * then the body is built as kludges, fields, tear line and origin line. On the way in the body
 * lines are gathered in one pass, and only then is the charset settled and each field converted
 * for the wall. Both directions share the field names and the kludge mark, so a change to either
 * must suit both. Nothing is kept between calls.
 */
#include "tool/ibol_post.h"

#include <vector>

#include "io/product.h"
#include "io/text.h"
#include "tool/board_text.h"
#include "tool/message_text.h"
#include "wall/history_file.h"

namespace zorpy {

namespace {

constexpr std::string_view kAuthorField = "Author";
constexpr std::string_view kSourceField = "Source";
constexpr std::string_view kOnelinerField = "Oneliner";
// As much of a MSGID as the wall's history keeps.
constexpr size_t kMaxIdentity = 72;

// Where a text longer than a writer's line can be parted: a single blank
// between two words within kIbolLineLength, the last such; npos when none.
size_t SplitPoint(std::string_view text) {
  if (text.size() <= kIbolLineLength) return std::string_view::npos;
  // The text is longer than kIbolLineLength here, so text[at] is in range from the start, and
  // stopping before 0 keeps text[at - 1] in range. With 50 letters, a blank, 9 letters, a blank
  // and 17 letters, the blank at 60 is found first and the parts are 60 and 17 long.
  for (size_t at = kIbolLineLength; at > 0; --at) {
    if (text[at] == ' ' && text[at - 1] != ' ' && at + 1 < text.size() && text[at + 1] != ' ')
      return at;
  }
  return std::string_view::npos;
}

// For a body line "Name: value" (the name in any case): the value, blanks
// after the colon skipped.
std::optional<std::string_view> FieldValue(std::string_view line, std::string_view name) {
  // The size check comes first so that the colon's place can be indexed. The colon must follow the
  // name directly.
  if (line.size() <= name.size() || line[name.size()] != ':') return std::nullopt;
  for (size_t i = 0; i < name.size(); ++i) {
    if (UpperKey(static_cast<uint8_t>(line[i])) != UpperKey(static_cast<uint8_t>(name[i])))
      return std::nullopt;
  }
  std::string_view value = line.substr(name.size() + 1);
  // For a value of blanks alone the search gives npos, and the minimum turns that into the whole
  // length, leaving an empty value.
  value.remove_prefix(std::min(value.find_first_not_of(' '), value.size()));
  return value;
}

// A MSGID's value as it may be kept and shown: printable ASCII, cut.
std::string CleanIdentity(std::string_view msgid) {
  std::string clean;
  for (char c : msgid) {
    // Filtering comes before the cut, so dropped bytes do not count towards kMaxIdentity. A value
    // of control bytes alone comes out empty, which MessageIdentity takes as no MSGID.
    if (c >= ' ' && c <= '~') clean += c;
  }
  return Fit(clean, kMaxIdentity);
}

}  // namespace

std::string PostMsgid(const FtnAddress& address, uint32_t serial) {
  return FtnAddressText(address) + " " + HexText(serial, 8);
}

StoredMessage OutgoingPost(const OutgoingLine& line, const PostSigning& signing, uint32_t serial,
                           const LocalTime& now) {
  StoredMessage m;
  // The name is cut once here and used again for the Author line, so header and body agree.
  m.from = Fit(line.author, kWallNameWidth);
  m.to = kIbolTo;
  m.subject = kIbolSubject;
  m.date_time = StoredDateTime(now);
  m.orig_zone = signing.address.zone;
  m.orig_net = signing.address.net;
  m.orig_node = signing.address.node;
  m.orig_point = signing.address.point;
  m.attribute = kAttributeLocal;

  std::string colour = "|" + TwoDigitText(line.colour);
  std::vector<std::string> texts;
  size_t split = SplitPoint(line.text);
  if (split == std::string_view::npos) {
    texts.push_back(colour + line.text);
  } else {
    texts.push_back(colour + line.text.substr(0, split));
    // The blank at the split is left out because ReadIncomingPost puts one back when it joins the
    // texts. Both parts carry the colour code, as each is a line of its own.
    texts.push_back(colour + line.text.substr(split + 1));
  }
  std::string& t = m.text;
  t += std::string(1, kKludgeStart) + "MSGID: " + PostMsgid(signing.address, serial) + "\r";
  // The PID gives the version without its leading "v"; the tear line keeps it.
  t += std::string(1, kKludgeStart) + "PID: " + std::string(kProductName) + " " +
       std::string(kVersion.substr(1)) + "\r";
  t += std::string(1, kKludgeStart) + "CHRS: CP437 2\r";
  t += std::string(kAuthorField) + ": " + m.from + "\r";
  t += std::string(kSourceField) + ": " + signing.board + "\r";
  for (const std::string& text : texts) t += std::string(kOnelinerField) + ": " + text + "\r";
  t += "--- " + std::string(kProductName) + " " + std::string(kVersion) + "\r";
  t += OriginLine(signing.origin, signing.address) + "\r";
  return m;
}

std::string MessageIdentity(const StoredMessage& message) {
  // The NUL after the sender keeps the two fields apart, so that "ab" with "c" does not hash as
  // "a" with "bc".
  uint64_t digest = Fnv1a(message.date_time, Fnv1a(message.from + '\0'));
  std::optional<FtnAddress> origin;
  bool first = true;
  for (std::string_view line : MessageLines(message.text)) {
    // Only the first line can be the area line; the same word further down is body text and is
    // hashed.
    bool area_line = first && line.starts_with("AREA:");
    first = false;
    if (!line.empty() && line.front() == kKludgeStart) {
      if (std::optional<std::string_view> msgid = KludgeValue(line, "MSGID")) {
        std::string clean = CleanIdentity(*msgid);
        if (!clean.empty()) return clean;
      }
      continue;
    }
    // Lines after the origin line stay out of the digest, but the loop goes on because a MSGID
    // further down would still decide the identity.
    if (origin || area_line) continue;
    if ((origin = OriginAddress(line))) continue;
    digest = Fnv1a(line, digest);
    // The CR makes line boundaries count, so the same letters divided differently give another
    // digest.
    digest = Fnv1a("\r", digest);
  }
  return FtnAddressText(origin.value_or(FtnAddress{})) + " " + HexText(digest, 16);
}

std::string_view PostFaultText(PostFault fault) {
  switch (fault) {
    case PostFault::kNone:
      break;
    case PostFault::kNoAuthor:
      return "no Author: line";
    case PostFault::kNoSource:
      return "no Source: line";
    case PostFault::kNoOneliner:
      return "no Oneliner: line";
  }
  return "";
}

PostFault ReadIncomingPost(const StoredMessage& message, IncomingPost* post) {
  std::optional<std::string_view> msgid, chrs, author, source;
  std::optional<FtnAddress> origin;
  std::vector<std::string_view> texts;
  for (std::string_view line : MessageLines(message.text)) {
    if (!line.empty() && line.front() == kKludgeStart) {
      if (!msgid) msgid = KludgeValue(line, "MSGID");
      if (!chrs) chrs = KludgeValue(line, "CHRS");
      continue;
    }
    if (std::optional<FtnAddress> address = OriginAddress(line)) {
      origin = address;
      continue;
    }
    std::optional<std::string_view> value;
    // Once an Author line is taken, a later one matches no branch and is ignored; the same holds
    // for Source.
    if (!author && (value = FieldValue(line, kAuthorField))) {
      author = value;
    } else if (!source && (value = FieldValue(line, kSourceField))) {
      source = value;
    } else if ((value = FieldValue(line, kOnelinerField))) {
      texts.push_back(*value);
    }
  }

  // The charset is guessed from the post's own fields, not from what the
  // tossers on its way added.
  std::string fields;
  for (auto field : {author, source}) {
    if (field) fields += std::string(*field) + "\r";
  }
  for (std::string_view text : texts) fields += std::string(text) + "\r";
  TextCharset charset = CharsetOf(chrs, fields);

  // Filled locally, so that a fault returned below leaves the caller's *post as it was.
  IncomingPost in;
  if (author) in.author = WallTextOf(*author, charset, kWallNameWidth).text;
  // Emptiness is tested after conversion, since a value such as "|15|07" holds only colour codes
  // and leaves no text. A message lacking several fields reports the first fault in the order
  // author, source, text.
  if (in.author.empty()) return PostFault::kNoAuthor;
  if (source) in.board = WallTextOf(*source, charset, kWallNameWidth).text;
  if (in.board.empty()) return PostFault::kNoSource;
  bool coloured = false;
  for (std::string_view text : texts) {
    BoardText line = WallTextOf(text, charset, kWallTextWidth);
    if (line.text.empty()) continue;
    // The first text that is not empty settles the colour, even when it has none and leaves 0. A
    // flag is needed because 0 cannot tell "no colour" from "not yet looked at".
    if (!coloured) {
      in.colour = line.colour;
      coloured = true;
    }
    if (!in.text.empty()) in.text += ' ';
    in.text += line.text;
    if (in.text.size() >= kWallTextWidth) break;
  }
  // Joining can overshoot: texts of 60 and 40 make 101 with the blank, cut to 78. A first text of
  // 77 leaves the joining blank as the last character, which the next line trims.
  in.text = Fit(in.text, kWallTextWidth);
  in.text.erase(in.text.find_last_not_of(' ') + 1);
  if (in.text.empty()) return PostFault::kNoOneliner;

  in.identity = MessageIdentity(message);
  if (msgid) in.from = MsgidAddress(*msgid);
  // Reached with no address both when there is no MSGID and when its value holds none that can be
  // read.
  if (!in.from) in.from = origin;
  *post = std::move(in);
  return PostFault::kNone;
}

}  // namespace zorpy
