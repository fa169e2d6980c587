// Time as the program sees it: a monotonic millisecond count for waits and
// elapsed times, the local wall-clock time for DATE() and TIME(), and pauses.
// A headless run uses a virtual clock that never waits: a pause or a key wait
// that times out only moves the clock forward.
#ifndef TWIN_PLATFORM_CORE_CLOCK_H_
#define TWIN_PLATFORM_CORE_CLOCK_H_

#include <cstdint>
#include <memory>

namespace twin {

struct LocalTime {
  int year = 1980, month = 1, day = 1;  // calendar date
  int hour = 0, minute = 0, second = 0;
  int centisecond = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;
  // Milliseconds since an arbitrary start; never goes back.
  virtual int64_t NowMs() = 0;
  // The local date and time now.
  virtual LocalTime Now() = 0;
  // Pauses for ms milliseconds (a virtual clock only advances).
  virtual void SleepMs(int64_t ms) = 0;
  // Moves a virtual clock forward; a real clock ignores it.
  virtual void Advance(int64_t /*ms*/) {}
  virtual bool is_virtual() const { return false; }
};

// The host's clock.
std::unique_ptr<Clock> NewRealClock();
// A clock that starts at the host's current local time and moves only when
// told to (SleepMs, Advance).
std::unique_ptr<Clock> NewVirtualClock();

}  // namespace twin

#endif  // TWIN_PLATFORM_CORE_CLOCK_H_
