// Raw blocks: any size can be had and given back; a value given still fills.
#include "engine/core/raw_block.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace twin {
namespace {

TEST(RawBlock, SmallAndLargeBlocksAreUsableToTheirLastByte) {
  for (size_t n : {size_t{0}, size_t{1}, size_t{4096}, size_t{40} << 20}) {
    void* p = AllocateRawBytes(n);
    ASSERT_NE(p, nullptr);
    if (n > 0) std::memset(p, 0x5A, n);
    FreeRawBytes(p, n);
  }
  RawBlock<char> filled(1000, 'x');
  EXPECT_EQ(std::string(filled.begin(), filled.end()), std::string(1000, 'x'));
  RawBlock<uint32_t> grown;
  for (uint32_t i = 0; i < 100000; ++i) grown.push_back(i);
  EXPECT_EQ(grown[99999], 99999u);
}

}  // namespace
}  // namespace twin
