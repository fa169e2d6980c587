/*
 * Reads the clock and does arithmetic on time-of-day texts. The texts are cut at fixed positions
 * and read leniently, so a malformed time yields some number instead of an error.
 */
#include "platform/ui/timefn.h"

#include <cstdio>

#include "platform/core/date.h"

namespace twin {
namespace {

// VAL of a short text: optional blanks, then the leading digits.
int64_t Val(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  int64_t v = 0;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9' && v < 1000000; ++i) v = v * 10 + (s[i] - '0');
  return v;
}

std::string_view Part(std::string_view s, size_t from, size_t n) {
  // substr throws when the start lies past the end; a short text such as "12" must give an empty
  // part instead, which Val reads as 0.
  return from < s.size() ? s.substr(from, n) : std::string_view();
}

}  // namespace

int32_t DATE(Clock& clock) {
  LocalTime t = clock.Now();
  return DayFromCivil(t.year, t.month, t.day);
}

std::string TIME(Clock& clock) {
  LocalTime t = clock.Now();
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", t.hour, t.minute, t.second);
  return buf;
}

double SECONDS(Clock& clock) {
  LocalTime t = clock.Now();
  return t.hour * 3600.0 + t.minute * 60.0 + t.second + t.centisecond / 100.0;
}

int64_t TimeToSeconds(std::string_view time) {
  return Val(Part(time, 0, 2)) * 3600 + Val(Part(time, 3, 2)) * 60 + Val(Part(time, 6, 2));
}

std::string ELAPTIME(std::string_view start, std::string_view end) {
  int64_t diff = TimeToSeconds(end) - TimeToSeconds(start);
  // From "23:59:50" to "00:00:10" the difference is 10 - 86390 = -86380, and adding a day gives
  // 20.
  if (diff < 0) diff += 86400;
  // Only texts that are not times of day can still be behind; keep them on the dial.
  if (diff < 0) diff = (diff % 86400 + 86400) % 86400;
  char buf[16];
  // An hour part can be read as high as 99, hence the modulo: "00:00:00" to "99:00:00" shows
  // "03:00:00".
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", static_cast<int>((diff / 3600) % 24),
                static_cast<int>((diff % 3600) / 60), static_cast<int>(diff % 60));
  return buf;
}

std::string AMPM(std::string_view time) {
  int64_t hour = Val(Part(time, 0, 2));
  if (hour < 12) return std::string(time) + " am";
  if (hour == 12) return std::string(time) + " pm";
  // Only the hour is rewritten: "13:05:00" gives " 1", then ":05:00" from position 2.
  char buf[8];
  std::snprintf(buf, sizeof buf, "%2d", static_cast<int>(hour - 12));
  return std::string(buf) + std::string(Part(time, 2, std::string_view::npos)) + " pm";
}

}  // namespace twin
