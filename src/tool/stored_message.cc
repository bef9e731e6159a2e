/*
 * Converts between a StoredMessage and its bytes: four NUL-padded strings, thirteen 16-bit numbers
 * with the low byte first, then the text up to a NUL. The writer and the reader each list the
 * fields in file order, so a change to one needs the same change in the other. The strings take
 * 164 bytes and the numbers 26, and kStoredHeaderSize has to equal that sum of 190 for the text to
 * be found where it was written.
 */
#include "tool/stored_message.h"

#include <algorithm>

#include "io/text.h"

namespace zorpy {

namespace {

// The header's string fields: their widths in the order they come.
constexpr size_t kFromWidth = 36;
constexpr size_t kToWidth = 36;
constexpr size_t kSubjectWidth = 72;
constexpr size_t kDateWidth = 20;

// Keeps at most width - 1 characters, so the field always ends in a NUL: a 40-character name in a
// 36-byte field is cut to 35.
void PutString(std::string& out, std::string_view text, size_t width) {
  text = text.substr(0, std::min(text.find('\0'), width - 1));
  out += text;
  out.append(width - text.size(), '\0');
}

void PutNumber(std::string& out, uint16_t value) {
  out += static_cast<char>(value & 0xff);
  out += static_cast<char>(value >> 8);
}

// Reads fields one after another from a moving position, so the order of the calls is the layout.
// It checks no bounds itself; ParseStoredMessage refuses short input before making one.
class HeaderReader {
 public:
  explicit HeaderReader(std::string_view header) : header_(header) {}

  std::string String(size_t width) {
    std::string_view field = header_.substr(at_, width);
    at_ += width;
    // A field filled to its last byte has no NUL and is returned at full width.
    return std::string(field.substr(0, field.find('\0')));
  }
  uint16_t Number() {
    // The casts keep a byte such as 0xff from turning negative where char is signed. Bytes 0x34
    // 0x12 give 0x1234.
    auto low = static_cast<uint8_t>(header_[at_]);
    auto high = static_cast<uint8_t>(header_[at_ + 1]);
    at_ += 2;
    return static_cast<uint16_t>(low | high << 8);
  }

 private:
  std::string_view header_;
  size_t at_ = 0;
};

constexpr const char* kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

}  // namespace

std::string StoredMessageBytes(const StoredMessage& m) {
  std::string out;
  out.reserve(kStoredHeaderSize + m.text.size() + 1);
  PutString(out, m.from, kFromWidth);
  PutString(out, m.to, kToWidth);
  PutString(out, m.subject, kSubjectWidth);
  PutString(out, m.date_time, kDateWidth);
  for (uint16_t value : {m.times_read, m.dest_node, m.orig_node, m.cost, m.orig_net, m.dest_net,
                         m.dest_zone, m.orig_zone, m.dest_point, m.orig_point, m.reply_to,
                         m.attribute, m.next_reply})
    PutNumber(out, value);
  // Text past an embedded NUL is dropped, since a reader would take that NUL for the end.
  out += std::string_view(m.text).substr(0, m.text.find('\0'));
  out += '\0';
  return out;
}

StoredMessageFault ParseStoredMessage(std::string_view bytes, size_t max_text,
                                      StoredMessage* message) {
  if (bytes.size() < kStoredHeaderSize) return StoredMessageFault::kShort;
  std::string_view text = bytes.substr(kStoredHeaderSize);
  size_t end = text.find('\0');
  // The end NUL is not counted: with max_text 10, ten characters and a NUL pass and eleven fail.
  // Text without a NUL is accepted if all of it fits. On either fault *message is left as it was.
  if (end == std::string_view::npos ? text.size() > max_text : end > max_text)
    return StoredMessageFault::kTooLong;
  HeaderReader header(bytes.substr(0, kStoredHeaderSize));
  StoredMessage m;
  m.from = header.String(kFromWidth);
  m.to = header.String(kToWidth);
  m.subject = header.String(kSubjectWidth);
  m.date_time = header.String(kDateWidth);
  for (uint16_t* field : {&m.times_read, &m.dest_node, &m.orig_node, &m.cost, &m.orig_net,
                          &m.dest_net, &m.dest_zone, &m.orig_zone, &m.dest_point, &m.orig_point,
                          &m.reply_to, &m.attribute, &m.next_reply})
    *field = header.Number();
  m.text = std::string(text.substr(0, end));
  *message = std::move(m);
  return StoredMessageFault::kNone;
}

std::string StoredDateTime(const LocalTime& t) {
  // Keeps the index inside kMonths: month 0 reads as Jan and 13 as Dec.
  int month = std::clamp(t.month, 1, 12);
  // With two characters for each number this makes 19, which with the closing NUL exactly fills
  // kDateWidth.
  return TwoDigitText(t.day) + " " + kMonths[month - 1] + " " + TwoDigitText(t.year % 100) +
         "  " + TwoDigitText(t.hour) + ":" + TwoDigitText(t.minute) + ":" +
         TwoDigitText(t.second);
}

}  // namespace zorpy
