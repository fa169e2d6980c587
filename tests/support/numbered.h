// Numbered names for test fixtures: "F1", "F2", ...
#ifndef TWIN_TESTS_SUPPORT_NUMBERED_H_
#define TWIN_TESTS_SUPPORT_NUMBERED_H_

#include <string>
#include <string_view>

namespace twin {

// The prefix followed by the number. Built by appending: GCC 12 at -O3
// reports a false overlap inside std::string for a literal put in front of
// a temporary, as in "F" + std::to_string(n) (GCC bug 105651).
inline std::string Numbered(std::string_view prefix, long long n) {
  std::string s(prefix);
  s += std::to_string(n);
  return s;
}

}  // namespace twin

#endif  // TWIN_TESTS_SUPPORT_NUMBERED_H_
