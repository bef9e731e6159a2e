// A one-liner as an InterBBS post (the IBOL convention): one echomail
// message to IBBS1LINE, subject "InterBBS Oneliner", whose body is a line
// "Author: name", a line "Source: board" and one or more "Oneliner: text"
// lines. Posts from other boards are read leniently and made fit for the
// wall; a post this board sends carries a MSGID, tear and origin lines and
// the attributes that make the tosser export it.
#ifndef ZORPY_TOOL_IBOL_POST_H_
#define ZORPY_TOOL_IBOL_POST_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "host/clock.h"
#include "tool/ftn_address.h"
#include "tool/stored_message.h"

namespace zorpy {

inline constexpr std::string_view kIbolTo = "IBBS1LINE";
inline constexpr std::string_view kIbolSubject = "InterBBS Oneliner";
// The longest "Oneliner:" text the other boards' writers let their callers
// type; a longer one-liner goes out as two lines, split at a blank.
inline constexpr size_t kIbolLineLength = 60;
// The wall's widths: a one-liner's text, a name and a board's name.
inline constexpr size_t kWallTextWidth = 78;
inline constexpr size_t kWallNameWidth = 35;

// A one-liner of this board's, to be posted.
struct OutgoingLine {
  std::string author;  // as stored: the caller's name or the anonymous form
  std::string text;    // 1 to 78 printable characters
  uint8_t colour = 15;  // 1 to 15, sent as its pipe code
};

// Who posts, and how the post is signed.
struct PostSigning {
  FtnAddress address;
  std::string origin;  // the origin line's text
  std::string board;   // "Source:", the name other boards show
};

// The MSGID a post of `address` with `serial` carries: "21:1/100 0000002a".
std::string PostMsgid(const FtnAddress& address, uint32_t serial);

// The stored message for `line`, written `now` (the board's local time):
// From the author, To IBBS1LINE, the subject, this system's address as the
// origin, Local set (and Sent clear) so that the tosser's scan exports it;
// its text the MSGID, PID and CHRS kludges, the Author, Source and
// Oneliner lines (two when the text is longer than kIbolLineLength and a
// single blank between words can part it there), a tear line and the
// origin line, each ended by CR.
StoredMessage OutgoingPost(const OutgoingLine& line, const PostSigning& signing, uint32_t serial,
                           const LocalTime& now);

// A post from the area, as the wall takes it.
struct IncomingPost {
  std::string author;  // at most kWallNameWidth, code page 437, nothing raw
  std::string board;   // "Source:", as the author
  // Every "Oneliner:" text in order, joined by one blank, cut to the wall's
  // 78 characters: a post is one author's one-liner, as the wall's line is.
  std::string text;
  uint8_t colour = 0;  // from its pipe codes, 1 to 15; 0 when none
  std::string identity;  // MessageIdentity
  // Where it says it comes from: the MSGID's address, else the origin
  // line's.
  std::optional<FtnAddress> from;
};

// What a message is known by: its MSGID kludge (printable ASCII, at most
// 72 characters), or, for one that has none, the address of its origin line
// (0:0/0 without one) and, in 16 hex digits where no MSGID has more than 8,
// a digest of its sender, its date and the body lines before the origin
// line, which tossers on the way do not change.
std::string MessageIdentity(const StoredMessage& message);

enum class PostFault { kNone, kNoAuthor, kNoSource, kNoOneliner };

// Why a post is skipped, for the system log: "no Author: line" and so on.
std::string_view PostFaultText(PostFault fault);

// Reads the post in `message`: the first "Author:" and "Source:" lines and
// every "Oneliner:" line (names compared ignoring case, blanks after the
// colon skipped), read in the charset its CHRS kludge names, each made fit
// for the wall (BoardText); kludges, the tear and origin lines and what
// tossers add are not the body. A post whose author, board or every text
// is missing or comes out empty is skipped with that fault, *post unset.
PostFault ReadIncomingPost(const StoredMessage& message, IncomingPost* post);

}  // namespace zorpy

#endif  // ZORPY_TOOL_IBOL_POST_H_
