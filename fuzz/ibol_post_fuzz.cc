// A message from another board's area on any bytes: the stored message's
// reader, the post's reader and what the message is known by. Whatever the
// file holds, a post read from it must hold only what the wall can show
// (bytes 32-126 and 128-254), within the wall's widths, and its identity
// printable ASCII that the history can keep.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "tool/ibol_post.h"
#include "tool/message_area.h"
#include "tool/stored_message.h"

namespace {

bool Shows(std::string_view text, size_t width) {
  if (text.size() > width) return false;
  for (char c : text) {
    auto byte = static_cast<uint8_t>(c);
    if (byte < 32 || byte == 127 || byte == 255) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zorpy;
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  StoredMessage message;
  if (ParseStoredMessage(bytes, kMaxMessageText, &message) != StoredMessageFault::kNone)
    return 0;
  std::string identity = MessageIdentity(message);
  if (identity.empty() || identity.size() > 72 || !Shows(identity, 72)) abort();
  for (char c : identity)
    if (static_cast<uint8_t>(c) > 126) abort();
  IncomingPost post;
  if (ReadIncomingPost(message, &post) != PostFault::kNone) return 0;
  if (post.author.empty() || !Shows(post.author, kWallNameWidth)) abort();
  if (post.board.empty() || !Shows(post.board, kWallNameWidth)) abort();
  if (post.text.empty() || !Shows(post.text, kWallTextWidth)) abort();
  if (post.colour > 15 || post.identity != identity) abort();
  return 0;
}
