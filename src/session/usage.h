// What twin6 --help prints: the command line, the run-time options, the
// environment settings the program reads, its home and its exit status.
#ifndef TWIN_SESSION_USAGE_H_
#define TWIN_SESSION_USAGE_H_

#include <string_view>

namespace twin {

std::string_view UsageText();

}  // namespace twin

#endif  // TWIN_SESSION_USAGE_H_
