// Calendar dates as day numbers (Julian day number), the form Value keeps.
// Day 0 is the empty date.
#ifndef TWIN_PLATFORM_CORE_DATE_H_
#define TWIN_PLATFORM_CORE_DATE_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace twin {

struct CivilDate {
  int year = 0, month = 0, day = 0;
};

// Day number of a valid Gregorian date; 0 when the date is not valid.
int32_t DayFromCivil(int year, int month, int day);
// The date of a day number; all zeros for day 0.
CivilDate CivilFromDay(int32_t day);
bool IsValidDate(int year, int month, int day);
// "YYYYMMDD" as stored in a table; blanks, zeros or anything invalid give 0.
int32_t DayFromDtos(std::string_view text);
// "YYYYMMDD", or eight blanks for the empty date.
std::string DtosFromDay(int32_t day);
// "MM/DD/YY" (the run time's American format with the century off), or
// "  /  /  " for the empty date.
std::string DtocFromDay(int32_t day);
// Reads "MM/DD/YY" or "MM/DD/YYYY"; two-digit years are 19YY. 0 when invalid.
int32_t DayFromDtoc(std::string_view text);
// Day of the week, 1 = Sunday ... 7 = Saturday; 0 for the empty date.
int DayOfWeek(int32_t day);

}  // namespace twin

#endif  // TWIN_PLATFORM_CORE_DATE_H_
