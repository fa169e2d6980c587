// What a check run may use of the machine: how many threads and how much
// memory, from the process's CPU affinity and the host's available memory,
// limited by two settings:
//   TWIN_THREADS  a positive whole number: at most that many threads;
//   TWIN_MEMORY   a size such as 512M, 2G, 65536K or a number of bytes:
//                 the memory the check may hold. Without it the check may
//                 hold half of the memory the host has available.
// A setting that cannot be read is used as if it were not there; the
// program says so once at its start (UnreadableSettings).
#ifndef TWIN_PLATFORM_CORE_RESOURCES_H_
#define TWIN_PLATFORM_CORE_RESOURCES_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/host.h"

namespace twin {

struct Resources {
  int threads = 1;
  int64_t memory = 0;         // bytes
  bool memory_given = false;  // TWIN_MEMORY set it
};

// A size as TWIN_MEMORY takes it: digits with an optional K, M, G or T
// (either case, powers of 1024, an optional B after it). -1 when it is not
// such a size or is 0.
int64_t ParseMemorySize(std::string_view text);

// The least memory a check is given, whatever the settings say: below it
// the fixed buffers of a run do not fit.
constexpr int64_t kMinCheckMemory = 16 << 20;
// The budget without TWIN_MEMORY when the host cannot tell what it has.
constexpr int64_t kDefaultCheckMemory = int64_t{1} << 30;

Resources CheckResources(Host& host);

// One line for each of TWIN_THREADS and TWIN_MEMORY that is set but cannot
// be read, saying what it holds and that the default is used instead.
std::vector<std::string> UnreadableSettings(Host& host);

}  // namespace twin

#endif  // TWIN_PLATFORM_CORE_RESOURCES_H_
