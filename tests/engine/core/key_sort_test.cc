// The check's order against a plain stable sort of the same keys.
#include "engine/core/key_sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <numeric>
#include <random>
#include <string>
#include <vector>

namespace twin {
namespace {

std::vector<uint32_t> Reference(const std::string& keys, size_t n, size_t len, uint32_t first) {
  std::vector<uint32_t> rows(n);
  std::iota(rows.begin(), rows.end(), first);
  std::stable_sort(rows.begin(), rows.end(), [&](uint32_t a, uint32_t b) {
    return std::memcmp(keys.data() + (a - first) * len, keys.data() + (b - first) * len, len) < 0;
  });
  return rows;
}

// Keys from a few letters, so that many are equal and many share long
// beginnings; bytes above 127 must sort after the letters.
std::string Keys(size_t n, size_t len, unsigned seed) {
  std::mt19937 rng(seed);
  const char alphabet[] = {'A', 'B', ' ', static_cast<char>(0xF5), static_cast<char>(0x80)};
  std::string keys(n * len, ' ');
  for (size_t i = 0; i < n; ++i) {
    // Half the keys differ only in their last bytes.
    size_t from = rng() % 2 ? len - std::min<size_t>(len, 2) : 0;
    for (size_t j = from; j < len; ++j) keys[i * len + j] = alphabet[rng() % 5];
  }
  return keys;
}

TEST(SortKeys, EqualsAStableSortOnEveryThreadCountAndKeyLength) {
  for (size_t len : {1, 5, 8, 12, 13, 24, 75}) {
    for (size_t n : {0, 1, 2, 1000, 40000}) {
      const std::string keys = Keys(n, len, static_cast<unsigned>(len * 7 + n));
      const std::vector<uint32_t> want = Reference(keys, n, len, 1);
      for (int threads : {1, 4}) {
        EXPECT_EQ(SortKeys(keys.data(), n, len, 1, threads), want)
            << "len " << len << " n " << n << " threads " << threads;
      }
    }
  }
}

TEST(SortKeys, RowsCountFromTheFirstRowAndEqualKeysKeepTheirOrder) {
  const std::string keys = "BBAABBAA";  // four keys of two bytes
  EXPECT_EQ(SortKeys(keys.data(), 4, 2, 100, 2), (std::vector<uint32_t>{101, 103, 100, 102}));
  std::string same(30000 * 3, 'X');
  std::vector<uint32_t> rows = SortKeys(same.data(), 30000, 3, 0, 8);
  EXPECT_TRUE(std::is_sorted(rows.begin(), rows.end()));
}

}  // namespace
}  // namespace twin
