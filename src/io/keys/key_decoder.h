// Turns the bytes a caller's client sends into keys. Telnet commands (IAC
// ...) are never keys and IAC IAC is the byte 255; the LF of a CR LF is no
// key; a cursor or function key's escape sequence whose bytes come within
// kSequenceWindowMs of its ESC is one key nothing acts on; an ESC that
// nothing follows in that window is the key ESC. From a UTF-8 caller, a
// character of two to four bytes is one key (never ASCII, so never typed
// text), its bytes given the same window. Fed bytes with the time they were
// read, it hands out what they decode to, in order.
#ifndef ZORPY_IO_KEYS_KEY_DECODER_H_
#define ZORPY_IO_KEYS_KEY_DECODER_H_

#include <cstdint>
#include <deque>
#include <string>

namespace zorpy {

struct DecodedKey {
  enum class Kind {
    kKey,       // `byte` is a key
    kSequence,  // an escape sequence, one key nothing acts on; `byte` is its
                // last byte and `introducer` the byte after its ESC
  };
  Kind kind = Kind::kKey;
  uint8_t byte = 0;
  uint8_t introducer = 0;
  std::string parameters;  // a sequence's bytes between introducer and last
};

class KeyDecoder {
 public:
  static constexpr int64_t kSequenceWindowMs = 100;

  // One byte from the caller, read at `now_ms` of the monotonic clock.
  void Feed(uint8_t byte, int64_t now_ms);
  // Whether the caller's bytes are UTF-8 (else each byte is a key).
  void SetUtf8(bool utf8) { utf8_ = utf8; }
  // Ends what waits on the window when it has passed by `now_ms`: a lone ESC
  // becomes the key ESC, a sequence cut short is dropped, a UTF-8 character
  // cut short is the key of what came of it.
  void Expire(int64_t now_ms);
  // Milliseconds until the window of a pending ESC ends; -1 when none waits.
  int64_t WindowLeftMs(int64_t now_ms) const;

  bool Ready() const { return !decoded_.empty(); }
  // How many sequences were dropped so far, broken by a byte that cannot be
  // in them or cut short by the window: what reads a report from the keys
  // knows then that bytes came between them.
  uint64_t Dropped() const { return dropped_; }
  // The next decoded key; only while Ready().
  DecodedKey Take();

  // Forgets what was read and not taken, and any sequence begun. The memory
  // of a CR taken stays, so the LF of its CR LF is still no key.
  void Purge();

 private:
  enum class Telnet { kData, kIac, kOption, kSub, kSubIac };
  enum class Escape { kNone, kAfterEsc, kCsi, kSs3, kUtf8 };

  void Data(uint8_t byte, int64_t now_ms);
  void Plain(uint8_t byte);
  void EndCharacter();

  Telnet telnet_ = Telnet::kData;
  Escape escape_ = Escape::kNone;
  int64_t esc_ms_ = 0;
  uint8_t introducer_ = 0;
  std::string parameters_;  // of the sequence being read
  std::string character_;   // the UTF-8 character being read
  size_t character_length_ = 0;
  bool utf8_ = false;
  bool after_cr_ = false;
  uint64_t dropped_ = 0;
  std::deque<DecodedKey> decoded_;
};

}  // namespace zorpy

#endif  // ZORPY_IO_KEYS_KEY_DECODER_H_
