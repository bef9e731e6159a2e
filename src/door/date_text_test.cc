/*
 * Pins the stamp texts at their edges: midnight, one-digit fields and the largest 16-bit number.
 */
#include "door/date_text.h"

#include <gtest/gtest.h>

namespace zorpy {
namespace {

TEST(DateTextTest, TimeIsTwoDigitHoursAndMinutesOnA24HourClock) {
  // The last field, 59 here, must neither show in the text nor round the minute up.
  EXPECT_EQ(TimeText({2026, 1, 1, 0, 0, 59}), "00:00");
  EXPECT_EQ(TimeText({2026, 1, 1, 0, 59, 0}), "00:59");
  EXPECT_EQ(TimeText({2026, 1, 1, 9, 7, 0}), "09:07");
  EXPECT_EQ(TimeText({2026, 1, 1, 16, 5, 0}), "16:05");
}

TEST(DateTextTest, DateIsMonthDayAndTheFullYear) {
  EXPECT_EQ(DateText({2000, 1, 1, 0, 0, 0}), "01-01-2000");
  EXPECT_EQ(DateText({1994, 12, 21, 0, 0, 0}), "12-21-1994");
}

TEST(DateTextTest, NumberTextHasNoPadding) {
  EXPECT_EQ(NumberText(0), "0");
  EXPECT_EQ(NumberText(65535), "65535");
}

}  // namespace
}  // namespace zorpy
