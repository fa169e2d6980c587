// Gathered slots are the slots of the records at the wanted positions of
// the key order; the chunk gathered before stays readable.
#include "engine/core/slot_gather.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace twin {
namespace {

TEST(SlotGather, CopiesTheWantedPositionsSlotsAndKeepsTheChunkBefore) {
  const size_t n = 5000, len = 7;
  std::string slots(n * len, ' ');
  for (size_t r = 0; r < n; ++r) slots.replace(r * len, len, std::to_string(1000000 + r));
  std::vector<uint32_t> recnos(n);
  std::iota(recnos.begin(), recnos.end(), 1u);
  std::shuffle(recnos.begin(), recnos.end(), std::mt19937(5));
  auto slot_of = [&](size_t pos) {
    return std::string_view(slots).substr((recnos[pos] - 1) * len, len);
  };
  for (int threads : {1, 4}) {
    SCOPED_TRACE(threads);
    SlotGather gather(slots.data(), len, recnos.data(), n, threads);
    // Chunks of 2000 positions, every third position wanted; the last
    // chunk runs past the end and is cut there.
    for (size_t first = 0; first < n; first += 2000) {
      std::vector<uint8_t> want(2000);
      for (size_t i = 0; i < want.size(); ++i) want[i] = (first + i) % 3 == 0;
      gather.Gather(first, want);
      for (size_t pos = first; pos < std::min(n, first + 2000); ++pos) {
        const char* copy = gather.At(pos);
        if (pos % 3 != 0) {
          EXPECT_EQ(copy, nullptr) << pos;
        } else {
          ASSERT_NE(copy, nullptr) << pos;
          EXPECT_EQ(std::string_view(copy, len), slot_of(pos)) << pos;
        }
      }
      // The last wanted position of the chunk before is still there.
      if (first > 0) {
        const size_t before = first - 1 - (first - 1) % 3;
        ASSERT_NE(gather.At(before), nullptr);
        EXPECT_EQ(std::string_view(gather.At(before), len), slot_of(before));
      }
    }
    // Two gatherings on, the first chunk is gone.
    EXPECT_EQ(gather.At(0), nullptr);
  }
}

// A check whose listing shows no field keeps no bytes of any record: the
// slots are empty, their block is no block at all (a null pointer), and a
// gathering copies nothing, on one thread or several.
TEST(SlotGather, EmptySlotsGatherNothingFromANullBlock) {
  const size_t n = 3000;
  std::vector<uint32_t> recnos(n);
  std::iota(recnos.begin(), recnos.end(), 1u);
  std::reverse(recnos.begin(), recnos.end());
  for (int threads : {1, 4}) {
    SCOPED_TRACE(threads);
    SlotGather gather(nullptr, 0, recnos.data(), n, threads);
    std::vector<uint8_t> want(2048, 1);
    gather.Gather(0, want);
    gather.Gather(2048, want);
    // Nothing was copied: the walk reads the record's own (empty) slot.
    EXPECT_EQ(gather.At(0), nullptr);
    EXPECT_EQ(gather.At(n - 1), nullptr);
  }
}

}  // namespace
}  // namespace twin
