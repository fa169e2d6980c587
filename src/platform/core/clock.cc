/*
 * Provides two clocks behind one interface. One reads the host and really sleeps; the other takes
 * the host's time once, when built, and from then on only adds the milliseconds it is told to
 * pass.
 */
#include "platform/core/clock.h"

#include <chrono>
#include <ctime>
#include <thread>

namespace twin {
namespace {

LocalTime FromEpochMs(int64_t epoch_ms) {
  std::time_t t = static_cast<std::time_t>(epoch_ms / 1000);
  std::tm tm{};
  localtime_r(&t, &tm);
  LocalTime lt;
  lt.year = tm.tm_year + 1900;
  lt.month = tm.tm_mon + 1;
  lt.day = tm.tm_mday;
  lt.hour = tm.tm_hour;
  lt.minute = tm.tm_min;
  lt.second = tm.tm_sec;
  // The last digit is dropped, not rounded: 1239 ms past a full minute gives second 1 and
  // centisecond 23.
  lt.centisecond = static_cast<int>((epoch_ms % 1000) / 10);
  return lt;
}

int64_t EpochMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

class RealClock : public Clock {
 public:
  int64_t NowMs() override {
    using namespace std::chrono;
    // The steady clock keeps elapsed times right when the host's time of day is changed.
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
  }
  LocalTime Now() override { return FromEpochMs(EpochMs()); }
  void SleepMs(int64_t ms) override {
    if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  }
};

class VirtualClock : public Clock {
 public:
  VirtualClock() : start_epoch_ms_(EpochMs()) {}
  int64_t NowMs() override { return now_ms_; }
  LocalTime Now() override { return FromEpochMs(start_epoch_ms_ + now_ms_); }
  void SleepMs(int64_t ms) override { Advance(ms); }
  void Advance(int64_t ms) override {
    // Ignoring zero and negative steps keeps NowMs() from going back.
    if (ms > 0) now_ms_ += ms;
  }
  bool is_virtual() const override { return true; }

 private:
  int64_t start_epoch_ms_;
  int64_t now_ms_ = 0;
};

}  // namespace

std::unique_ptr<Clock> NewRealClock() { return std::make_unique<RealClock>(); }
std::unique_ptr<Clock> NewVirtualClock() { return std::make_unique<VirtualClock>(); }

}  // namespace twin
