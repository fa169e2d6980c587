// The program's release: shown by --version, stored in a fresh
// miscellaneous table ("Release 6.00") and given to the package.
#ifndef TWIN_CONFIG_RELEASE_H_
#define TWIN_CONFIG_RELEASE_H_

#include <string>
#include <string_view>

namespace twin {

inline constexpr std::string_view kReleaseNumber = "6.00";

// The line --version prints for the program or one of its tools, such as
// "twin6 (TWIN Db MatchFinder) 6.00".
inline std::string VersionLine(std::string_view program) {
  std::string line(program);
  line += " (TWIN Db MatchFinder) ";
  line += kReleaseNumber;
  line += '\n';
  return line;
}

}  // namespace twin

#endif  // TWIN_CONFIG_RELEASE_H_
