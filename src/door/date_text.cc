/*
 * Turns clock fields into the log's stamps, with one padding helper behind both the time and the
 * date.
 */
#include "door/date_text.h"

namespace zorpy {

namespace {

// Only a one-digit text is padded: 7 gives "07", 12 stays "12".
std::string TwoDigits(int number) {
  std::string text = NumberText(static_cast<uint16_t>(number));
  return text.size() == 1 ? "0" + text : text;
}

}  // namespace

std::string NumberText(uint16_t number) { return std::to_string(number); }

std::string TimeText(const LocalTime& now) {
  return TwoDigits(now.hour) + ":" + TwoDigits(now.minute);
}

std::string DateText(const LocalTime& now) {
  return TwoDigits(now.month) + "-" + TwoDigits(now.day) + "-" +
         NumberText(static_cast<uint16_t>(now.year));
}

}  // namespace zorpy
