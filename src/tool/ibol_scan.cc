#include "tool/ibol_scan.h"

#include <cerrno>
#include <cstring>

#include "tool/message_area.h"
#include "tool/stored_message.h"

namespace zorpy {

namespace {

// One message read and taken as a post, or why it is skipped.
struct Reading {
  bool gone = false;         // vanished since the listing
  std::string skipped;       // why, when it is no post
  StoredMessage message;
  IncomingPost post;
};

Reading ReadOne(Files& files, std::string_view area, const AreaEntry& entry) {
  Reading r;
  std::string bytes;
  int error = ReadAreaMessage(files, AreaPath(area, entry.name), &bytes);
  if (error == ENOENT) {
    r.gone = true;
    return r;
  }
  if (error != 0) {
    r.skipped = std::string("cannot be read: ") + std::strerror(error);
    return r;
  }
  switch (ParseStoredMessage(bytes, kMaxMessageText, &r.message)) {
    case StoredMessageFault::kNone:
      break;
    case StoredMessageFault::kShort:
      r.skipped = "shorter than a message header";
      return r;
    case StoredMessageFault::kTooLong:
      r.skipped = "text longer than 64 KiB";
      return r;
  }
  PostFault fault = ReadIncomingPost(r.message, &r.post);
  if (fault != PostFault::kNone) r.skipped = std::string(PostFaultText(fault));
  return r;
}

}  // namespace

int ScanArea(Files& files, std::string_view area, const AreaMark& mark,
             const FtnAddress& own_address, AreaScan* scan) {
  AreaListing listing;
  if (int error = ListArea(area, &listing); error != 0) return error;
  AreaScan result;
  result.highest = listing.highest;
  result.last = mark;

  // Where the mark still stands, only what follows it is read.
  size_t first = 0;
  bool searching = mark.number != 0;
  if (searching) {
    for (size_t i = 0; i < listing.messages.size(); ++i) {
      const AreaEntry& entry = listing.messages[i];
      if (entry.number != mark.number) continue;
      Reading r = ReadOne(files, area, entry);
      if (!r.gone && MessageIdentity(r.message) == mark.identity) {
        first = i + 1;
        searching = false;
      }
      break;
    }
  }

  for (size_t i = first; i < listing.messages.size(); ++i) {
    const AreaEntry& entry = listing.messages[i];
    Reading r = ReadOne(files, area, entry);
    if (r.gone) continue;
    std::string identity = MessageIdentity(r.message);
    result.last = AreaMark{entry.number, identity};
    if (searching && identity == mark.identity) {
      // The area was renumbered: this is the last message read before, and
      // all before it was read then.
      result.posts.clear();
      result.own.clear();
      result.skipped.clear();
      searching = false;
      continue;
    }
    if (!r.skipped.empty()) {
      result.skipped.push_back(entry.name + " skipped: " + r.skipped);
      continue;
    }
    bool own = (r.message.attribute & kAttributeLocal) != 0 ||
               (r.post.from && *r.post.from == own_address);
    if (own) {
      result.own.insert(r.post.identity);
    } else {
      result.posts.push_back(std::move(r.post));
    }
  }
  *scan = std::move(result);
  return 0;
}

}  // namespace zorpy
