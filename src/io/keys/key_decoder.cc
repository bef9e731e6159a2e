/*
 * Works as two state machines in a row: Feed takes telnet commands out and hands the rest to Data,
 * which builds escape sequences and UTF-8 characters and queues results for Take. The telnet state
 * is kept apart, so a command in the middle of a sequence leaves that sequence whole. No timer
 * runs here: when no further byte comes, a pending ESC is settled only by a call to Expire.
 */
#include "io/keys/key_decoder.h"

#include <algorithm>

#include "io/char_codes.h"
#include "io/line/caller_charset.h"

namespace zorpy {

namespace {

// Telnet's command bytes.
constexpr uint8_t kIac = 255;
constexpr uint8_t kSe = 240;
constexpr uint8_t kSb = 250;
constexpr uint8_t kWill = 251;  // WILL, WONT, DO and DONT (251-254) take an option byte

bool IsCsiFinal(uint8_t byte) { return byte >= 0x40 && byte <= 0x7e; }
bool IsCsiMiddle(uint8_t byte) { return byte >= 0x20 && byte <= 0x3f; }  // parameter or intermediate
bool IsSs3Final(uint8_t byte) { return byte >= 0x20 && byte <= 0x7e; }
bool IsContinuation(uint8_t byte) { return (byte & 0xc0) == 0x80; }
constexpr size_t kMostParameters = 32;  // a longer sequence keeps only these

}  // namespace

void KeyDecoder::Feed(uint8_t byte, int64_t now_ms) {
  switch (telnet_) {
    case Telnet::kData:
      if (byte == kIac)
        telnet_ = Telnet::kIac;
      else
        Data(byte, now_ms);
      return;
    // Back to data first, so commands 240 to 249 need no branch of their own: they are swallowed
    // and the next byte counts again.
    case Telnet::kIac:
      telnet_ = Telnet::kData;
      if (byte == kIac)
        Data(kIac, now_ms);
      else if (byte >= kWill)
        telnet_ = Telnet::kOption;
      else if (byte == kSb)
        telnet_ = Telnet::kSub;
      else if (byte < kSe)
        Data(byte, now_ms);  // no command: the IAC alone is dropped
      return;
    case Telnet::kOption:
      telnet_ = Telnet::kData;
      return;
    case Telnet::kSub:
      if (byte == kIac) telnet_ = Telnet::kSubIac;
      return;
    case Telnet::kSubIac:
      telnet_ = byte == kSe ? Telnet::kData : Telnet::kSub;
      return;
  }
}

void KeyDecoder::Data(uint8_t byte, int64_t now_ms) {
  // Must come before the byte is looked at, or a late byte would join an old sequence: ESC at 3000
  // and '[' at 3100 are two keys.
  Expire(now_ms);
  switch (escape_) {
    case Escape::kNone:
      if (utf8_ && Utf8SequenceLength(byte) > 1) {
        // This path goes round Plain, so the CR memory is cleared here; otherwise an LF after CR
        // and a character would be lost.
        after_cr_ = false;
        escape_ = Escape::kUtf8;
        esc_ms_ = now_ms;
        character_.assign(1, static_cast<char>(byte));
        character_length_ = static_cast<size_t>(Utf8SequenceLength(byte));
        return;
      }
      if (byte != kEsc) {
        Plain(byte);
        return;
      }
      after_cr_ = false;
      escape_ = Escape::kAfterEsc;  // waits to see what follows
      esc_ms_ = now_ms;
      return;
    case Escape::kAfterEsc:
      if (byte == '[' || byte == 'O') {
        escape_ = byte == '[' ? Escape::kCsi : Escape::kSs3;
        introducer_ = byte;
        parameters_.clear();
        return;
      }
      escape_ = Escape::kNone;
      decoded_.push_back({DecodedKey::Kind::kKey, kEsc, 0, {}});
      // With the state back at none, the byte starts afresh: a second ESC opens a window of its
      // own.
      Data(byte, now_ms);
      return;
    case Escape::kCsi:
    case Escape::kSs3: {
      bool csi = escape_ == Escape::kCsi;
      if (csi && IsCsiMiddle(byte)) {
        // Bytes past the limit are still consumed, so the final byte ends the sequence as usual.
        if (parameters_.size() < kMostParameters) parameters_ += static_cast<char>(byte);
        return;
      }
      escape_ = Escape::kNone;
      if (csi ? IsCsiFinal(byte) : IsSs3Final(byte)) {
        decoded_.push_back({DecodedKey::Kind::kSequence, byte, introducer_, parameters_});
      } else {
        ++dropped_;  // a broken sequence is dropped; the byte counts
        Data(byte, now_ms);
      }
      return;
    }
    case Escape::kUtf8:
      if (!IsContinuation(byte)) {
        EndCharacter();  // cut short: what came is one key, the byte the next
        Data(byte, now_ms);
        return;
      }
      character_ += static_cast<char>(byte);
      if (character_.size() == character_length_) EndCharacter();
      return;
  }
}

void KeyDecoder::Plain(uint8_t byte) {
  bool lf_of_cr_lf = byte == kLf && after_cr_;
  // Set anew by each byte, so CR LF LF gives CR and one LF.
  after_cr_ = byte == kCr;
  if (!lf_of_cr_lf) decoded_.push_back({DecodedKey::Kind::kKey, byte, 0, {}});
}

void KeyDecoder::EndCharacter() {
  escape_ = Escape::kNone;
  decoded_.push_back({DecodedKey::Kind::kKey, Utf8Key(character_), 0, {}});
}

void KeyDecoder::Expire(int64_t now_ms) {
  if (escape_ == Escape::kNone || WindowLeftMs(now_ms) > 0) return;
  if (escape_ == Escape::kUtf8) return EndCharacter();
  if (escape_ == Escape::kAfterEsc) {
    decoded_.push_back({DecodedKey::Kind::kKey, kEsc, 0, {}});
  } else {
    ++dropped_;  // a sequence cut short
  }
  escape_ = Escape::kNone;
}

int64_t KeyDecoder::WindowLeftMs(int64_t now_ms) const {
  if (escape_ == Escape::kNone) return -1;
  // Counted from the first byte and not renewed by later ones: begun at 1000, 1 ms is left at 1099
  // and none at 1100.
  return std::max<int64_t>(0, esc_ms_ + kSequenceWindowMs - now_ms);
}

DecodedKey KeyDecoder::Take() {
  DecodedKey key = decoded_.front();
  decoded_.pop_front();
  return key;
}

// A sequence forgotten here does not add to dropped_.
void KeyDecoder::Purge() {
  decoded_.clear();
  telnet_ = Telnet::kData;
  escape_ = Escape::kNone;
}

}  // namespace zorpy
