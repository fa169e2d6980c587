// Time functions of the run time: today's date, the time of day as text and
// in seconds, the time between two times of day, and the 12-hour form.
#ifndef TWIN_PLATFORM_UI_TIMEFN_H_
#define TWIN_PLATFORM_UI_TIMEFN_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/core/clock.h"

namespace twin {

// DATE(): today's day number (see platform/core/date.h).
int32_t DATE(Clock& clock);

// TIME(): the time of day as "hh:mm:ss", 24-hour.
std::string TIME(Clock& clock);

// SECONDS(): seconds since midnight, with hundredths.
double SECONDS(Clock& clock);

// The seconds since midnight of a "hh:mm:ss" text. Each part is read as the
// run time's VAL reads it (leading digits; nothing readable is 0).
int64_t TimeToSeconds(std::string_view time);

// ELAPTIME(start, end): the time from start to end, both "hh:mm:ss": the
// difference in seconds, with 86400 added when end is earlier than start,
// given as hours (modulo 24), minutes and seconds, two digits each, joined
// by ":". ELAPTIME("23:59:50", "00:00:10") is "00:00:20".
std::string ELAPTIME(std::string_view start, std::string_view end);

// AMPM(time): the 12-hour form of a "hh:mm:ss" text. Below hour 12 the text
// and " am"; at hour 12 the text and " pm"; above 12 the hour minus 12
// right-aligned in two columns (a leading blank, not a zero: " 1:05:00 pm"),
// the rest of the text from its third character, and " pm".
std::string AMPM(std::string_view time);

}  // namespace twin

#endif  // TWIN_PLATFORM_UI_TIMEFN_H_
