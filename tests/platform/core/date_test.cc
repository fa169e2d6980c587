/*
 * Checks conversions between day numbers, calendar dates and their text forms, with 0 standing for
 * no date in both directions.
 */
#include "platform/core/date.h"

#include <gtest/gtest.h>

namespace twin {
namespace {

TEST(Date, RoundTripsAndRejectsInvalid) {
  int32_t d = DayFromCivil(2000, 2, 29);
  ASSERT_NE(d, 0);
  EXPECT_EQ(DtosFromDay(d), "20000229");
  EXPECT_EQ(DtocFromDay(d), "02/29/00");
  EXPECT_EQ(DayFromDtos("20000229"), d);
  EXPECT_EQ(DayFromDtoc("02/29/2000"), d);
  // 1900 was no leap year, while 2000, divisible by 400, was.
  EXPECT_EQ(DayFromCivil(1900, 2, 29), 0);
  EXPECT_EQ(DayFromDtos("        "), 0);
  EXPECT_EQ(DayFromDtos("00000000"), 0);
  EXPECT_EQ(DtosFromDay(0), "        ");
  EXPECT_EQ(DtocFromDay(0), "  /  /  ");
  EXPECT_EQ(DayOfWeek(DayFromCivil(2026, 12, 23)), 4);  // a Wednesday
}

}  // namespace
}  // namespace twin
