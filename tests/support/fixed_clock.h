// A virtual clock that starts at a fixed date and time instead of the
// host's, so that a screen that shows the time is the same in every run.
#ifndef TWIN_TESTS_SUPPORT_FIXED_CLOCK_H_
#define TWIN_TESTS_SUPPORT_FIXED_CLOCK_H_

#include <time.h>

#include <cstdint>
#include <memory>

#include "platform/core/clock.h"

namespace twin {

class FixedClock : public Clock {
 public:
  // Starts at 10:30:00 on 15 March 1994 unless told otherwise.
  explicit FixedClock(LocalTime start = {1994, 3, 15, 10, 30, 0, 0}) {
    tm t{};
    t.tm_year = start.year - 1900;
    t.tm_mon = start.month - 1;
    t.tm_mday = start.day;
    t.tm_hour = start.hour;
    t.tm_min = start.minute;
    t.tm_sec = start.second;
    // Calendar arithmetic in UTC, so that the host's time zone plays no part.
    start_ms_ = static_cast<int64_t>(timegm(&t)) * 1000 + start.centisecond * 10;
  }
  int64_t NowMs() override { return now_ms_; }
  LocalTime Now() override {
    const int64_t ms = start_ms_ + now_ms_;
    const time_t secs = static_cast<time_t>(ms / 1000);
    tm t{};
    gmtime_r(&secs, &t);
    return LocalTime{t.tm_year + 1900,
                     t.tm_mon + 1,
                     t.tm_mday,
                     t.tm_hour,
                     t.tm_min,
                     t.tm_sec,
                     static_cast<int>(ms % 1000 / 10)};
  }
  void SleepMs(int64_t ms) override { Advance(ms); }
  void Advance(int64_t ms) override {
    if (ms > 0) now_ms_ += ms;
  }
  bool is_virtual() const override { return true; }

 private:
  int64_t start_ms_ = 0;
  int64_t now_ms_ = 0;
};

}  // namespace twin

#endif  // TWIN_TESTS_SUPPORT_FIXED_CLOCK_H_
