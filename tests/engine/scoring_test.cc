#include "engine/scoring.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/check_fixture.h"
#include "engine/chk_sec.h"
#include "support/numbered.h"

namespace twin {
namespace {

Value T(const char* s) { return Value::Text(s); }

struct RangeCase {
  const char* name;
  double lo, hi;
  int64_t want_lo, want_hi;
};

class RunLevelsTest : public ::testing::TestWithParam<RangeCase> {};

// A fractional level takes the whole hit counts the comparison with it
// takes: a lower end rounds up, an upper end down.
TEST_P(RunLevelsTest, WholeHitCounts) {
  const RangeCase& c = GetParam();
  OptionSet o;
  o.OEXACT_LO = c.lo;
  o.OPROB_LO = c.lo;
  o.OPROB_HI = c.hi;
  o.OPOSS_LO = c.lo;
  o.OPOSS_HI = c.hi;
  DupeLevels l = RunLevels(o);
  EXPECT_EQ(l.exact_lo, c.want_lo);
  EXPECT_EQ(l.prob_lo, c.want_lo);
  EXPECT_EQ(l.poss_lo, c.want_lo);
  EXPECT_EQ(l.prob_hi, c.want_hi);
  EXPECT_EQ(l.poss_hi, c.want_hi);
}

INSTANTIATE_TEST_SUITE_P(Cases, RunLevelsTest,
                         ::testing::Values(RangeCase{"Whole", 13, 14, 13, 14},
                                           RangeCase{"Fractional", 12.5, 14.5, 13, 14},
                                           RangeCase{"Zero", 0, 0, 0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// The data table on record `recno`, with the run's pair and hit count.
struct DupeLvlFixture {
  CheckFixture f;
  CheckRun run;
  DupeLvlFixture() {
    std::vector<std::vector<Value>> rows;
    for (int i = 0; i < 10; ++i) rows.push_back({T("SAME")});
    f.MakeTable({Pick("NAME", 'C', 10, 10)}, rows);
    run.opt.OEXACT_LO = 10;
    run.opt.OPROB_LO = run.opt.OPROB_HI = 9;
    run.opt.OPOSS_LO = run.opt.OPOSS_HI = 8;
    run.opt.OMARK_EXAC = true;
    f.cs.areas->Select(9);
  }
  void Pair(int64_t orig, int64_t dupe, int64_t hits) {
    run.origrec = orig;
    run.duperec = dupe;
    run.num_hits = hits;
    f.Data().GoTo(static_cast<uint32_t>(dupe));
  }
};

TEST(DupeLvl, ExactPairMarksItsSecondRecordOnce) {
  DupeLvlFixture d;
  d.Pair(1, 2, 10);
  EXPECT_TRUE(DUPE_LVL(d.f.app(), d.run));
  EXPECT_TRUE(d.f.Data().Deleted());
  // A record marked before is left as it is, and still counted.
  EXPECT_TRUE(DUPE_LVL(d.f.app(), d.run));
  EXPECT_EQ(d.run.exctcnt, 2);
  d.f.Data().GoTo(1);
  EXPECT_FALSE(d.f.Data().Deleted());
}

TEST(DupeLvl, ProbableAndPossibleAreCountedButNeverMarked) {
  DupeLvlFixture d;
  d.Pair(1, 2, 9);
  EXPECT_TRUE(DUPE_LVL(d.f.app(), d.run));
  d.Pair(2, 3, 8);
  EXPECT_TRUE(DUPE_LVL(d.f.app(), d.run));
  d.Pair(3, 4, 7);  // below every range: counted nowhere
  EXPECT_TRUE(DUPE_LVL(d.f.app(), d.run));
  EXPECT_EQ(d.run.exctcnt, 0);
  EXPECT_EQ(d.run.probcnt, 1);
  EXPECT_EQ(d.run.posscnt, 1);
  for (uint32_t r = 1; r <= 4; ++r) {
    d.f.Data().GoTo(r);
    EXPECT_FALSE(d.f.Data().Deleted()) << r;
  }
}

TEST(DupeLvl, MarkLandsOnTheSecondRecordWhereverTheTableStood) {
  DupeLvlFixture d;
  d.Pair(4, 7, 10);
  d.f.Data().GoTo(4);
  EXPECT_TRUE(DUPE_LVL(d.f.app(), d.run));
  d.f.Data().GoTo(7);
  EXPECT_TRUE(d.f.Data().Deleted());
  d.f.Data().GoTo(4);
  EXPECT_FALSE(d.f.Data().Deleted());
}

// Records marked before the run are walked and compared like the others.
TEST(DupeLvl, RecordsMarkedBeforeTheRunAreStillCompared) {
  CheckFixture f;
  std::vector<std::vector<Value>> rows;
  for (int i = 0; i < 10; ++i) rows.push_back({T(i < 3 ? "SAME" : Numbered("X", i).c_str())});
  f.MakeTable({Pick("NAME", 'C', 10, 10)}, rows);
  f.Data().GoTo(2);
  ASSERT_TRUE(f.Data().Delete().ok());
  CHK_SEC(f.app());
  EXPECT_EQ(f.History("EXCT_FND").number(), 2);
}

}  // namespace
}  // namespace twin
