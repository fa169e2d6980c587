/*
 * Checks that sharing is honoured once stand-alone mode is switched on, that this switch is
 * refused where a network is present, and that the memory figures add up and grow with a real
 * allocation.
 */
#include "app/shared_layer.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace twin {
namespace {

TEST(SharedLayer, StandAloneModeMakesSharingHonoured) {
  SharedLayer layer;
  EXPECT_FALSE(layer.honours_sharing());
  EXPECT_FALSE(N_READY(layer));  // no network on this host
  EXPECT_FALSE(layer.honours_sharing());
  EXPECT_TRUE(N_DEBUG(layer, 1));
  EXPECT_TRUE(layer.honours_sharing());
  EXPECT_EQ(layer.NETWORK, 0);
}

TEST(SharedLayer, StandAloneModeCannotBeSwitchedOnWithANetwork) {
  SharedLayer layer;
  layer.network = true;
  EXPECT_FALSE(N_DEBUG(layer, 1));
}

TEST(Memory, TotalIsUsedPlusFreeAndFollowsRealUse) {
  MemoryFigures before;
  H_WALK(*RealHost(), before);
  EXPECT_EQ(H_TOT_MEM(before), H_USED_MEM(before) + H_FREE_MEM(before));
  std::vector<std::unique_ptr<char[]>> blocks;
  for (int i = 0; i < 64; ++i) {
    blocks.emplace_back(new char[65536]);
    for (int j = 0; j < 65536; j += 512) blocks.back()[j] = 1;  // touch every page
  }
  MemoryFigures after;
  H_WALK(*RealHost(), after);
  EXPECT_GT(H_USED_MEM(before), 0);
  // The 64 blocks take 4 MiB; asking for the size of 32, 2 MiB, leaves room for blocks served from
  // memory the process already held.
  EXPECT_GE(H_USED_MEM(after), H_USED_MEM(before) + 32 * 65536);
  EXPECT_EQ(H_TOT_MEM(after), H_USED_MEM(after) + H_FREE_MEM(after));
  blocks.clear();
  H_PACK();
}

}  // namespace
}  // namespace twin
