/*
 * Settles the thread count and memory budget of a run from the host's figures and two environment
 * settings. Both parsers answer -1 for text they cannot read; CheckResources then falls back to
 * the host's figure, and UnreadableSettings uses the same parsers, so it reports just the settings
 * that were passed over.
 */
#include "platform/core/resources.h"

#include "platform/core/trim.h"

#include <algorithm>
#include <optional>
#include <string>

namespace twin {
namespace {

// A thread count as TWIN_THREADS takes it: a positive whole number of at
// most six digits; -1 when it is not one.
int64_t ParseThreadCount(std::string_view text) {
  std::string_view s = TrimBlanks(text, TrimEnds::kBoth, kBlankOrTab);
  // Six digits give at most 999999, so the sum needs no overflow check and fits an int.
  if (s.empty() || s.size() > 6) return -1;
  int64_t n = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return -1;
    n = n * 10 + (c - '0');
  }
  return n > 0 ? n : -1;
}

}  // namespace

int64_t ParseMemorySize(std::string_view text) {
  std::string_view s = TrimBlanks(text, TrimEnds::kBoth, kBlankOrTab);
  if (!s.empty() && (s.back() == 'B' || s.back() == 'b')) s.remove_suffix(1);
  int shift = 0;
  if (!s.empty()) {
    switch (s.back()) {
      case 'K':
      case 'k':
        shift = 10;
        break;
      case 'M':
      case 'm':
        shift = 20;
        break;
      case 'G':
      case 'g':
        shift = 30;
        break;
      case 'T':
      case 't':
        shift = 40;
        break;
      default:
        break;
    }
    if (shift != 0) s.remove_suffix(1);
  }
  if (s.empty()) return -1;
  int64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return -1;
    if (v > (INT64_MAX >> shift) / 10) return -1;
    v = v * 10 + (c - '0');
  }
  // The test in the loop comes before the last digit is added. With T the limit is 8388607: 838860
  // passes, and a following 9 makes 8388609, which is caught here before the shift.
  if (v > (INT64_MAX >> shift)) return -1;
  v <<= shift;
  return v > 0 ? v : -1;
}

Resources CheckResources(Host& host) {
  Resources r;
  r.threads = std::max(1, host.CpuCount());
  if (std::optional<std::string> t = host.GetEnv("TWIN_THREADS")) {
    const int64_t n = ParseThreadCount(*t);
    // The setting can only lower the count: with 8 CPUs, 4 gives 4 and 64 gives 8.
    if (n > 0) r.threads = static_cast<int>(std::min<int64_t>(n, r.threads));
  }
  int64_t memory = -1;
  if (std::optional<std::string> m = host.GetEnv("TWIN_MEMORY")) memory = ParseMemorySize(*m);
  if (memory > 0) {
    r.memory_given = true;
  } else {
    int64_t resident = 0, available = 0;
    memory = host.MemoryUse(&resident, &available) && available > 0 ? available / 2
                                                                    : kDefaultCheckMemory;
  }
  // Raises small settings too: 1M becomes 16M, with memory_given still true.
  r.memory = std::max(memory, kMinCheckMemory);
  return r;
}

std::vector<std::string> UnreadableSettings(Host& host) {
  std::vector<std::string> lines;
  if (std::optional<std::string> t = host.GetEnv("TWIN_THREADS"); t && ParseThreadCount(*t) < 0) {
    lines.push_back("TWIN_THREADS=\"" + *t +
                    "\" is not a positive whole number; the check uses every core it may run on");
  }
  if (std::optional<std::string> m = host.GetEnv("TWIN_MEMORY"); m && ParseMemorySize(*m) < 0) {
    lines.push_back("TWIN_MEMORY=\"" + *m +
                    "\" is not a size such as 512M or 2G; the check uses its default share of "
                    "the memory available");
  }
  return lines;
}

}  // namespace twin
