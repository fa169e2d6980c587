// The pass in waves: every record built exactly once by a worker of its
// own, progress seen between waves, a stop or an error ending it early.
#include "engine/core/parallel_pass.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <vector>

namespace twin {
namespace {

TEST(RunPass, EveryRecordOnceOnAnyThreadCount) {
  for (int threads : {1, 3, 8}) {
    for (size_t n : {0, 1, 4095, 4096, 100000}) {
      std::vector<std::atomic<int>> built(n);
      std::vector<size_t> seen;
      std::atomic<bool> worker_in_range{true};
      Status error;
      PassEnd end = RunPass(
          n, threads, PassShape{1000, 16},
          [&](int worker, size_t first, size_t count) {
            if (worker < 0 || worker >= threads) worker_in_range = false;
            for (size_t i = first; i < first + count; ++i) ++built[i];
            return Status::Ok();
          },
          [&](size_t done) {
            seen.push_back(done);
            return true;
          },
          &error);
      EXPECT_EQ(end, PassEnd::kDone);
      EXPECT_TRUE(worker_in_range);
      for (size_t i = 0; i < n; ++i) ASSERT_EQ(built[i], 1) << i;
      // Progress only grows and ends at the whole table.
      ASSERT_FALSE(seen.empty());
      EXPECT_EQ(seen.back(), n);
      for (size_t i = 1; i < seen.size(); ++i) EXPECT_LT(seen[i - 1], seen[i]);
      if (n == 100000) {
        // About the waves asked for, each of at least two blocks a worker.
        EXPECT_GE(seen.size(), std::min<size_t>(15, 100 / (2 * threads)));
      }
    }
  }
}

TEST(RunPass, StopAndFailureEndItAfterTheWave) {
  Status error;
  std::atomic<size_t> built{0};
  auto build = [&](int, size_t, size_t count) {
    built += count;
    return Status::Ok();
  };
  EXPECT_EQ(RunPass(
                100000, 4, PassShape{1000, 10}, build, [](size_t) { return false; }, &error),
            PassEnd::kStopped);
  EXPECT_LT(built.load(), 100000u);
  EXPECT_GT(built.load(), 0u);
  EXPECT_EQ(RunPass(
                100000, 4, PassShape{1000, 10},
                [](int, size_t first, size_t) {
                  return first == 5000 ? Status::Error(StatusCode::kIoError, "record 5001 unreadable")
                                       : Status::Ok();
                },
                [](size_t) { return true; }, &error),
            PassEnd::kFailed);
  EXPECT_EQ(error.message(), "record 5001 unreadable");
}

}  // namespace
}  // namespace twin
