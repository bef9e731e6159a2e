// The time stamps of the activity log: HH:MM on a 24-hour clock and the date
// as MM-DD-YYYY, and the plain decimal text they are built from.
#ifndef ZORPY_DOOR_DATE_TEXT_H_
#define ZORPY_DOOR_DATE_TEXT_H_

#include <cstdint>
#include <string>

#include "host/clock.h"

namespace zorpy {

std::string NumberText(uint16_t number);
std::string TimeText(const LocalTime& now);
std::string DateText(const LocalTime& now);

}  // namespace zorpy

#endif  // ZORPY_DOOR_DATE_TEXT_H_
