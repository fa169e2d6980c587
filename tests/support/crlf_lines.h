// Splits a text file the program wrote (CR LF line ends) into its lines.
// A last line without its CR LF is marked (by default "<no line end>"), so a
// test sees a report that stopped in the middle of a line.
#ifndef TWIN_TESTS_SUPPORT_CRLF_LINES_H_
#define TWIN_TESTS_SUPPORT_CRLF_LINES_H_

#include <string>
#include <vector>

namespace twin::testing {

inline std::vector<std::string> CrLfLines(const std::string& all,
                                          const char* no_end_mark = "<no line end>") {
  std::vector<std::string> lines;
  size_t pos = 0;
  while (pos < all.size()) {
    size_t end = all.find("\r\n", pos);
    if (end == std::string::npos) {
      lines.push_back(all.substr(pos) + no_end_mark);
      break;
    }
    lines.push_back(all.substr(pos, end - pos));
    pos = end + 2;
  }
  return lines;
}

}  // namespace twin::testing

#endif  // TWIN_TESTS_SUPPORT_CRLF_LINES_H_
