/*
 * Converts between calendar dates, Julian day numbers and two text forms, and uses 0 as the empty
 * or invalid date throughout. Text readers extract digits and pass them to DayFromCivil, which
 * validates before computing; text writers go back through CivilFromDay. Everything is integer
 * arithmetic with no shared mutable state.
 */
#include "platform/core/date.h"

#include <cstdio>

namespace twin {
namespace {

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// The month must already be 1 to 12, since it indexes the table; IsValidDate tests that range
// before it calls here.
int DaysInMonth(int y, int m) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

// Takes exactly n digits and leaves *out alone on failure.
bool ReadDigits(std::string_view s, size_t pos, size_t n, int* out) {
  if (pos + n > s.size()) return false;
  int v = 0;
  for (size_t i = 0; i < n; ++i) {
    char c = s[pos + i];
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  *out = v;
  return true;
}

}  // namespace

bool IsValidDate(int year, int month, int day) {
  return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 &&
         day <= DaysInMonth(year, month);
}

int32_t DayFromCivil(int year, int month, int day) {
  if (!IsValidDate(year, month, day)) return 0;
  // Gregorian calendar to Julian day number.
  int a = (14 - month) / 12;
  // Counting the year from March puts the leap day last. For 2000-01-01, a = 1, y = 6799 and m =
  // 10, which gives day 2451545.
  int y = year + 4800 - a;
  int m = month + 12 * a - 3;
  return day + (153 * m + 2) / 5 + 365 * y + y / 4 - y / 100 + y / 400 - 32045;
}

CivilDate CivilFromDay(int32_t jdn) {
  if (jdn <= 0) return {};
  int a = jdn + 32044;
  // Peels off centuries (b), years (d) and March-based months (m); m / 10 carries January and
  // February into the next year.
  int b = (4 * a + 3) / 146097;
  int c = a - 146097 * b / 4;
  int d = (4 * c + 3) / 1461;
  int e = c - 1461 * d / 4;
  int m = (5 * e + 2) / 153;
  CivilDate out;
  out.day = e - (153 * m + 2) / 5 + 1;
  out.month = m + 3 - 12 * (m / 10);
  out.year = 100 * b + d - 4800 + m / 10;
  return out;
}

int32_t DayFromDtos(std::string_view s) {
  int y, m, d;
  if (s.size() < 8 || !ReadDigits(s, 0, 4, &y) || !ReadDigits(s, 4, 2, &m) ||
      !ReadDigits(s, 6, 2, &d))
    return 0;
  return DayFromCivil(y, m, d);
}

std::string DtosFromDay(int32_t day) {
  if (day <= 0) return std::string(8, ' ');
  CivilDate c = CivilFromDay(day);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d%02d%02d", c.year, c.month, c.day);
  return buf;
}

std::string DtocFromDay(int32_t day) {
  if (day <= 0) return "  /  /  ";
  CivilDate c = CivilFromDay(day);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d/%02d/%02d", c.month, c.day, c.year % 100);
  return buf;
}

int32_t DayFromDtoc(std::string_view s) {
  int m, d, y;
  if (!ReadDigits(s, 0, 2, &m) || s.size() < 3 || s[2] != '/' || !ReadDigits(s, 3, 2, &d) ||
      s.size() < 6 || s[5] != '/')
    return 0;
  // Four digits are tried first, because a two-digit read would also accept the "19" of "1999".
  if (ReadDigits(s, 6, 4, &y)) return DayFromCivil(y, m, d);
  if (ReadDigits(s, 6, 2, &y)) return DayFromCivil(1900 + y, m, d);
  return 0;
}

int DayOfWeek(int32_t day) {
  if (day <= 0) return 0;
  // Julian day 0 was a Monday; Sunday is 1.
  return static_cast<int>((day + 1) % 7) + 1;
}

}  // namespace twin
