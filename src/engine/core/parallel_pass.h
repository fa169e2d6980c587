// One pass over the records of a table on several threads, in waves, so
// that the thread that started it can show progress and look at the
// keyboard while the pass runs.
//
// The records 0 to n - 1 are cut into blocks; each wave builds a share of
// them side by side (oneTBB), then `between` runs on the calling thread
// with the number of records done. It may stop the pass by returning
// false. A block's work gets the index of the worker it runs on (0 to
// threads - 1), so that each worker can keep scratch of its own.
#ifndef TWIN_ENGINE_CORE_PARALLEL_PASS_H_
#define TWIN_ENGINE_CORE_PARALLEL_PASS_H_

#include <cstddef>
#include <cstdint>
#include <functional>

#include "platform/core/status.h"

namespace twin {

struct PassShape {
  size_t block = 4096;  // records a block's work builds at once
  size_t waves = 64;    // about how many times `between` runs in a long pass
};

enum class PassEnd { kDone, kStopped, kFailed };

// Builds blocks [first, first + count) of [0, n) with build(worker, first,
// count). The first error a block returns ends the pass after its wave,
// with *error set (kFailed); between returning false ends it after the
// wave (kStopped). between runs after every wave, the last one included.
PassEnd RunPass(size_t n, int threads, const PassShape& shape,
                const std::function<Status(int worker, size_t first, size_t count)>& build,
                const std::function<bool(size_t done)>& between, Status* error);

}  // namespace twin

#endif  // TWIN_ENGINE_CORE_PARALLEL_PASS_H_
