// The pairs of several passes made one set, and the groups they join.
#include "engine/core/pass_groups.h"

#include <gtest/gtest.h>

#include <vector>

namespace twin {
namespace {

constexpr DupeLevel E = DupeLevel::kExact, P = DupeLevel::kProbable, S = DupeLevel::kPossible;

TEST(PassPairs, APairFoundAgainKeepsTheFirstPassItsClassAndCountsThePasses) {
  PassPairs pp;
  EXPECT_TRUE(pp.Add(1, 3, 5, P, 9));
  EXPECT_TRUE(pp.Add(1, 5, 7, S, 8));
  // Pass 2 finds 5-3 (the other way round) as exact, and a new pair.
  EXPECT_FALSE(pp.Add(2, 5, 3, E, 4));
  EXPECT_TRUE(pp.Add(2, 1, 2, E, 4));
  EXPECT_FALSE(pp.Add(3, 3, 5, S, 2));
  ASSERT_EQ(pp.pairs().size(), 3u);
  const MergedPair& first = pp.pairs()[0];
  EXPECT_EQ(first.orig, 3u);
  EXPECT_EQ(first.dupe, 5u);
  EXPECT_EQ(first.level, P);
  EXPECT_EQ(first.best, E);  // what pass 2 found
  EXPECT_EQ(first.hits, 9);
  EXPECT_EQ(first.pass, 1);
  EXPECT_EQ(first.found_by, 3);
  // Pass 1's pairs in its order, then the one only pass 2 found.
  EXPECT_EQ(pp.pairs()[1].dupe, 7u);
  EXPECT_EQ(pp.pairs()[2].pass, 2);
  EXPECT_EQ(pp.pairs()[2].found_by, 1);
}

// Enough pairs that the index grows several times while later passes look
// up the earlier ones: every pair found again, either way round, is found,
// and records far apart (whose keys share their low bits) stay apart.
TEST(PassPairs, ManyPairsAreFoundAgainAcrossTheIndexGrowing) {
  PassPairs pp;
  constexpr uint32_t kPairs = 20000;
  for (uint32_t i = 1; i <= kPairs; ++i) EXPECT_TRUE(pp.Add(1, i, i + 1, P, 7));
  for (uint32_t i = 1; i <= kPairs; ++i) {
    EXPECT_FALSE(pp.Add(2, i + 1, i, E, 3)) << i;
    EXPECT_TRUE(pp.Add(2, i, i + (1u << 20), S, 2)) << i;
  }
  EXPECT_FALSE(pp.Add(3, (1u << 20) + 1, 1, P, 1));
  ASSERT_EQ(pp.pairs().size(), 2 * kPairs);
  for (uint32_t i = 0; i < kPairs; ++i) {
    const MergedPair& p = pp.pairs()[i];
    EXPECT_EQ(p.orig, i + 1);
    EXPECT_EQ(p.pass, 1);
    EXPECT_EQ(p.best, E);
    EXPECT_EQ(p.found_by, 2);
  }
  EXPECT_EQ(pp.pairs()[kPairs].found_by, 2);
  EXPECT_EQ(pp.pairs()[kPairs].best, P);
  EXPECT_EQ(pp.pairs()[kPairs + 1].found_by, 1);
}

// Records 1-8; pairs of three passes. The groups each join rule gives, as
// the group number of every record.
struct JoinCase {
  const char* name;
  PairJoin rule;
  std::vector<uint32_t> group;  // of records 1..8
  std::vector<uint32_t> size;
};

class JoinTest : public testing::TestWithParam<JoinCase> {};

TEST_P(JoinTest, GroupsOfTheRule) {
  PassPairs pp;
  pp.Add(1, 2, 4, E, 10);  // exact in pass 1
  pp.Add(1, 6, 5, P, 9);   // probable, pass 1 only
  pp.Add(1, 7, 8, S, 8);   // possible in pass 1 ...
  pp.Add(2, 4, 1, P, 3);   // probable, found only by pass 2 ...
  pp.Add(3, 1, 4, P, 5);   // ... and again by pass 3
  pp.Add(2, 3, 8, P, 3);   // probable, one pass
  pp.Add(3, 8, 7, E, 4);   // ... exact in pass 3: joins as exact
  const JoinCase& c = GetParam();
  RecordGroups g = pp.Groups(8, c.rule);
  for (uint32_t r = 1; r <= 8; ++r) {
    EXPECT_EQ(g.GroupOf(r), c.group[r - 1]) << "record " << r;
    EXPECT_EQ(g.SizeOf(r), c.size[r - 1]) << "record " << r;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rules, JoinTest,
    testing::Values(
        JoinCase{"Exact", PairJoin::kExact, {1, 2, 3, 2, 5, 6, 7, 7}, {1, 2, 1, 2, 1, 1, 2, 2}},
        // 2-4 exact and 4-1 probable join 1, 2, 4: records no single key
        // brought together.
        JoinCase{
            "Probable", PairJoin::kProbable, {1, 1, 3, 1, 5, 5, 3, 3}, {3, 3, 3, 3, 2, 2, 3, 3}},
        JoinCase{
            "TwoPasses", PairJoin::kTwoPasses, {1, 1, 3, 1, 5, 6, 7, 7}, {3, 3, 1, 3, 1, 1, 2, 2}},
        JoinCase{"All", PairJoin::kAll, {1, 1, 3, 1, 5, 5, 3, 3}, {3, 3, 3, 3, 2, 2, 3, 3}}),
    [](const testing::TestParamInfo<JoinCase>& info) { return info.param.name; });

TEST(RecordGroups, ALongChainIsOneGroupNumberedByItsLeastRecord) {
  RecordGroups g(10000);
  for (uint32_t r = 10000; r > 2; --r) g.Join(r, r - 1);
  EXPECT_EQ(g.GroupOf(10000), 2u);
  EXPECT_EQ(g.SizeOf(5000), 9999u);
  EXPECT_EQ(g.GroupOf(1), 1u);
  EXPECT_EQ(g.SizeOf(1), 1u);
}

TEST(RecordsToMark, EveryRecordOfAnExactGroupButTheFirstInPassOnesOrder) {
  PassPairs pp;
  // Pass 1's key order: 5, 3, 1, 2, 4, 6.
  const std::vector<uint32_t> rank = {0, 3, 4, 2, 5, 1, 6};
  pp.Add(1, 5, 3, E, 4);
  pp.Add(1, 1, 2, P, 3);  // probable: joins no exact group
  pp.Add(2, 3, 4, E, 4);  // pass 2 chains 4 to 5 and 3
  pp.Add(2, 2, 6, E, 4);
  EXPECT_EQ(RecordsToMark(pp.pairs(), rank), (std::vector<uint32_t>{3, 4, 6}));
  // Pass 3 finds 2-1 exact: 1 joins 2 and 6, and stands first of them.
  pp.Add(3, 2, 1, E, 4);
  EXPECT_EQ(RecordsToMark(pp.pairs(), rank), (std::vector<uint32_t>{2, 3, 4, 6}));
}

}  // namespace
}  // namespace twin
