/*
 * Cuts n records into blocks and the blocks into waves, and runs one wave at a time, inline for
 * one thread or in a task arena for more. When a wave has ended, its error is looked at first and
 * only then is the caller's callback asked whether to go on. Blocks of a wave may run in any
 * order, so build must not count on the one before.
 */
#include "engine/core/parallel_pass.h"

#include <oneapi/tbb/parallel_for.h>
#include <oneapi/tbb/task_arena.h>

#include <algorithm>
#include <atomic>
#include <mutex>

namespace twin {

PassEnd RunPass(size_t n, int threads, const PassShape& shape,
                const std::function<Status(int worker, size_t first, size_t count)>& build,
                const std::function<bool(size_t done)>& between, Status* error) {
  threads = std::max(1, threads);
  const size_t block = std::max<size_t>(1, shape.block);
  // Rounded up, so the last block may be short: 10000 records in blocks of 4096 make 3 blocks, the
  // last with 1808.
  const size_t blocks = (n + block - 1) / block;
  // A wave gives every worker some blocks, and a long pass gets about
  // `waves` of them.
  const size_t per_wave = std::max<size_t>(
      static_cast<size_t>(threads) * 2,
      (blocks + std::max<size_t>(1, shape.waves) - 1) / std::max<size_t>(1, shape.waves));
  std::mutex failed_lock;
  bool failed = false;
  auto run_block = [&](size_t b, int worker) {
    const size_t first = b * block;
    const size_t count = std::min(block, n - first);
    Status s = build(worker, first, count);
    if (!s.ok()) {
      std::lock_guard<std::mutex> hold(failed_lock);
      if (!failed) {
        failed = true;
        *error = s;
      }
    }
  };
  tbb::task_arena arena(threads);
  // With n = 0 the body still runs once, without a block, so between(0) is called before the pass
  // ends.
  for (size_t b0 = 0; b0 < blocks || (blocks == 0 && b0 == 0); b0 += per_wave) {
    const size_t b1 = std::min(blocks, b0 + per_wave);
    if (threads == 1) {
      for (size_t b = b0; b < b1 && !failed; ++b) run_block(b, 0);
    } else {
      arena.execute([&] {
        tbb::parallel_for(tbb::blocked_range<size_t>(b0, b1, 1),
                          [&](const tbb::blocked_range<size_t>& r) {
                            const int worker = tbb::this_task_arena::current_thread_index();
                            for (size_t b = r.begin(); b < r.end(); ++b) run_block(b, worker);
                          });
      });
    }
    // The wave's workers have all finished here, so failed can be read without the lock.
    if (failed) return PassEnd::kFailed;
    if (!between(std::min(n, b1 * block))) return PassEnd::kStopped;
    if (blocks == 0) break;
  }
  return PassEnd::kDone;
}

}  // namespace twin
