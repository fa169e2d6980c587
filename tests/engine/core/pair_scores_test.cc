// Neighbour scores worked out ahead in batches equal the scores of the
// pairs taken one at a time, wherever the walk starts asking.
#include "engine/core/pair_scores.h"

#include <gtest/gtest.h>

#include <numeric>
#include <random>
#include <string>
#include <vector>

namespace twin {
namespace {

TEST(NeighbourScores, EqualPairByPairScoresInAnyBatchAndThreadCount) {
  const std::vector<PartSpan> design = {{1, 4}, {1, 3}};
  PartRows rows(design, IgnoreOptions{});
  const size_t n = 20000;
  rows.Resize(n);
  std::mt19937 rng(3);
  std::vector<std::string> texts(2);
  for (size_t r = 0; r < n; ++r) {
    texts[0] = std::string(1 + rng() % 4, "AB"[rng() % 2]);
    texts[1] = std::string(rng() % 4, 'C');  // some parts all fill
    std::vector<std::string_view> views(texts.begin(), texts.end());
    rows.Set(r, views);
  }
  std::vector<uint32_t> recnos(n);
  std::iota(recnos.begin(), recnos.end(), 1u);
  std::shuffle(recnos.begin(), recnos.end(), rng);
  for (int threads : {1, 4}) {
    for (size_t batch : {1, 1000, 1 << 15}) {
      NeighbourScores scores(rows, recnos.data(), n, threads, batch);
      // Started ahead, for one of the batch sizes: the walk may ask at once.
      if (batch == 1000) scores.StartFill();
      for (size_t pos : {size_t{5}, size_t{0}, n - 2}) {  // a jump back is allowed
        PairScore want = rows.Score(recnos[pos] - 1, recnos[pos + 1] - 1);
        EXPECT_EQ(scores.At(pos).hits, want.hits);
      }
      for (size_t pos = 0; pos + 1 < n; ++pos) {
        PairScore want = rows.Score(recnos[pos] - 1, recnos[pos + 1] - 1);
        const PairScore got = scores.At(pos);
        ASSERT_EQ(got.hits, want.hits) << pos;
        ASSERT_EQ(got.error, want.error) << pos;
      }
    }
  }
}

// Batches start at multiples of the batch size, so that a look ahead of the
// pair the walk stands on and the pair itself share one batch.
TEST(NeighbourScores, BatchesStartAtMultiplesOfTheirSize) {
  const std::vector<PartSpan> design = {{1, 2}};
  PartRows rows(design, IgnoreOptions{});
  rows.Resize(100);
  std::vector<uint32_t> recnos(100);
  std::iota(recnos.begin(), recnos.end(), 1u);
  NeighbourScores scores(rows, recnos.data(), recnos.size(), 1, 10);
  EXPECT_FALSE(scores.Ready(0));
  (void)scores.At(15);
  for (size_t pos = 10; pos < 20; ++pos) EXPECT_TRUE(scores.Ready(pos)) << pos;
  EXPECT_FALSE(scores.Ready(9));
  EXPECT_FALSE(scores.Ready(20));
  (void)scores.At(98);  // the last batch holds the pairs that are left
  EXPECT_TRUE(scores.Ready(90));
  EXPECT_TRUE(scores.Ready(98));
  EXPECT_FALSE(scores.Ready(99));
}

}  // namespace
}  // namespace twin
