// The one trim of the program's own code: a text without the blanks at
// its ends. The program's routines ALLTRIM and TRIM (util/string_fn.h) are
// made of it, and so is every place that reads a setting, a stored name or
// a field's bytes without their padding.
#ifndef TWIN_PLATFORM_CORE_TRIM_H_
#define TWIN_PLATFORM_CORE_TRIM_H_

#include <cstddef>
#include <string_view>

namespace twin {

// Which ends of the text lose their blanks.
enum class TrimEnds { kBoth, kLeft, kRight };

// The characters a setting written by hand may be padded with.
inline constexpr std::string_view kBlankOrTab = " \t";
// The characters a stored dBase field may be padded with: some writers pad
// with NUL bytes instead of blanks.
inline constexpr std::string_view kBlankOrNul{" \0", 2};

// The part of s without the characters of `blanks` at the ends asked for.
constexpr std::string_view TrimBlanks(std::string_view s, TrimEnds ends = TrimEnds::kBoth,
                                      std::string_view blanks = " ") {
  // The sets are one or two characters: a loop over them is cheaper than a
  // search, and this runs for every value of every listed pair.
  auto padding = [blanks](char c) {
    for (char b : blanks)
      if (c == b) return true;
    return false;
  };
  size_t begin = 0, end = s.size();
  if (ends != TrimEnds::kLeft) {
    while (end > 0 && padding(s[end - 1])) --end;
  }
  if (ends != TrimEnds::kRight) {
    while (begin < end && padding(s[begin])) ++begin;
  }
  return s.substr(begin, end - begin);
}

}  // namespace twin

#endif  // TWIN_PLATFORM_CORE_TRIM_H_
