/*
 * Checks the clock and time-string functions against fixed inputs. A stub clock supplies a chosen
 * local time to DATE, TIME and SECONDS, while ELAPTIME, AMPM and TimeToSeconds work on "hh:mm:ss"
 * text alone and are tested mostly through tables of cases.
 */
#include "platform/ui/timefn.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/core/date.h"

namespace twin {
namespace {

// Returns whatever time the test stored, so results do not depend on when the test runs. SleepMs
// returns at once and NowMs stays at 0.
class FixedClock : public Clock {
 public:
  int64_t NowMs() override { return 0; }
  LocalTime Now() override { return time; }
  void SleepMs(int64_t) override {}
  LocalTime time;
};

TEST(TimeFnTest, DateTimeAndSecondsFromTheClock) {
  FixedClock clock;
  // The last value is hundredths of a second: SECONDS gives 32707.42, while TIME drops the
  // fraction.
  clock.time = LocalTime{2026, 12, 23, 9, 5, 7, 42};
  EXPECT_EQ(DATE(clock), DayFromCivil(2026, 12, 23));
  EXPECT_EQ(TIME(clock), "09:05:07");
  EXPECT_DOUBLE_EQ(SECONDS(clock), 9 * 3600 + 5 * 60 + 7.42);
}

TEST(TimeFnTest, MidnightIsZeroSeconds) {
  FixedClock clock;
  clock.time = LocalTime{2026, 1, 1, 0, 0, 0, 0};
  EXPECT_EQ(TIME(clock), "00:00:00");
  EXPECT_DOUBLE_EQ(SECONDS(clock), 0.0);
}

struct ElapCase {
  const char* name;
  const char* start;
  const char* end;
  const char* result;
};

class ElapTimeTest : public testing::TestWithParam<ElapCase> {};

TEST_P(ElapTimeTest, Difference) {
  EXPECT_EQ(ELAPTIME(GetParam().start, GetParam().end), GetParam().result);
}

// An end earlier than the start counts as the next day: 23:59:50 to 00:00:10 is 10 - 86390 =
// -86380, and adding 86400 gives 20 seconds. Unreadable text counts as zero, so the last case
// measures from midnight.
INSTANTIATE_TEST_SUITE_P(
    Times, ElapTimeTest,
    testing::Values(ElapCase{"Same", "10:00:00", "10:00:00", "00:00:00"},
                    ElapCase{"Seconds", "10:00:00", "10:00:59", "00:00:59"},
                    ElapCase{"Borrow", "10:59:59", "11:00:01", "00:00:02"},
                    ElapCase{"Hours", "01:02:03", "13:14:15", "12:12:12"},
                    ElapCase{"OverMidnight", "23:59:50", "00:00:10", "00:00:20"},
                    ElapCase{"OverMidnightHours", "22:00:00", "01:30:00", "03:30:00"},
                    ElapCase{"EndOneSecondEarlier", "12:00:00", "11:59:59", "23:59:59"},
                    ElapCase{"FromMidnight", "00:00:00", "23:59:59", "23:59:59"},
                    ElapCase{"GarbageIsZero", "xx:xx:xx", "00:01:00", "00:01:00"}),
    [](const testing::TestParamInfo<ElapCase>& i) { return std::string(i.param.name); });

struct AmPmCase {
  const char* name;
  const char* time;
  const char* result;
};

class AmPmTest : public testing::TestWithParam<AmPmCase> {};

TEST_P(AmPmTest, Form) { EXPECT_EQ(AMPM(GetParam().time), GetParam().result); }

// Midnight keeps its hour 00 instead of turning into 12, and noon stays 12 with pm. From 13 on, 12
// is subtracted and a one-digit hour is padded with a blank, as 13:05:00 becomes " 1:05:00 pm".
INSTANTIATE_TEST_SUITE_P(Times, AmPmTest,
                         testing::Values(AmPmCase{"Hour00", "00:15:00", "00:15:00 am"},
                                         AmPmCase{"Hour09", "09:05:07", "09:05:07 am"},
                                         AmPmCase{"Hour11", "11:59:59", "11:59:59 am"},
                                         AmPmCase{"Hour12", "12:00:00", "12:00:00 pm"},
                                         AmPmCase{"Hour13", "13:05:00", " 1:05:00 pm"},
                                         AmPmCase{"Hour22", "22:10:11", "10:10:11 pm"},
                                         AmPmCase{"Hour23", "23:59:59", "11:59:59 pm"}),
                         [](const testing::TestParamInfo<AmPmCase>& i) {
                           return std::string(i.param.name);
                         });

TEST(TimeFnTest, TimeToSecondsReadsEachPart) {
  EXPECT_EQ(TimeToSeconds("01:02:03"), 3723);
  EXPECT_EQ(TimeToSeconds("23:59:59"), 86399);
  EXPECT_EQ(TimeToSeconds(""), 0);
  // Missing minutes and seconds count as zero, so "05" is five hours: 5 * 3600.
  EXPECT_EQ(TimeToSeconds("05"), 18000);
}

}  // namespace
}  // namespace twin
