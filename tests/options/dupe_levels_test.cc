/*
 * Tests that the duplication levels stay in order, first through VAL_D_SETS on a bare OptionSet,
 * then through the LEVEL_SET form driven by keys. LEVEL_SET runs until the form ends, so a form
 * test queues its keys first, calls it once, then reads the changed OptionSet and the screens
 * recorded at each keyboard wait. Text turns the levels into one line, so that a failed comparison
 * shows all five together.
 */
#include "options/dupe_levels.h"

#include <gtest/gtest.h>

#include <string>

#include "config/options.h"
#include "options/option_fixture.h"
#include "platform/ui/colour.h"
#include "support/golden.h"
#include "support/test_app.h"

namespace twin {
namespace {

// Filled by position in the cases below, so the order of the members matters: {10, 5, 8, 4, 4}
// means Exact from 10, Probable 5 to 8, Possible 4 to 4.
struct Levels {
  double exact_lo, prob_lo, prob_hi, poss_lo, poss_hi;
};

OptionSet WithLevels(const Levels& l) {
  OptionSet o;
  o.OEXACT_LO = l.exact_lo;
  o.OPROB_LO = l.prob_lo;
  o.OPROB_HI = l.prob_hi;
  o.OPOSS_LO = l.poss_lo;
  o.OPOSS_HI = l.poss_hi;
  return o;
}

std::string Text(const OptionSet& o) {
  // The cast drops the decimals std::to_string would print for a double, so 9.0 reads 9.
  auto n = [](double v) { return std::to_string(static_cast<long long>(v)); };
  return n(o.OEXACT_LO) + "; " + n(o.OPROB_LO) + ".." + n(o.OPROB_HI) + "; " + n(o.OPOSS_LO) +
         ".." + n(o.OPOSS_HI);
}
std::string Text(const Levels& l) { return Text(WithLevels(l)); }

struct OrderCase {
  const char* name;
  int64_t total;
  Levels in;
  Levels out;
};

class ValDSetsTest : public ::testing::TestWithParam<OrderCase> {};

TEST_P(ValDSetsTest, KeepsTheLevelsInOrderByLoweringOnly) {
  const OrderCase& c = GetParam();
  TestApp t;
  OptionSet o = WithLevels(c.in);
  VAL_D_SETS(t.app, o, c.total);
  EXPECT_EQ(Text(o), Text(c.out));
}

// The expected values follow one pass from the top: Exact is capped at the total, Probable HI at
// Exact - 1, Probable LO at its HI, Possible HI at Probable LO - 1 and Possible LO at its HI. With
// Exact 7, Probable 9..9 becomes 6..6 and Possible 8..8 becomes 5..5. With Exact 1 the pass runs
// below zero, to -1.
INSTANTIATE_TEST_SUITE_P(
    Cases, ValDSetsTest,
    ::testing::Values(
        OrderCase{"ExactAboveTheTotalFallsToIt", 10, {12, 9, 9, 8, 8}, {10, 9, 9, 8, 8}},
        OrderCase{"ProbableHiAtExactFallsBelowIt", 10, {10, 9, 10, 8, 8}, {10, 9, 9, 8, 8}},
        OrderCase{"LoweringExactCarriesEveryLevelBelow", 10, {7, 9, 9, 8, 8}, {7, 6, 6, 5, 5}},
        OrderCase{"AGapIsNotFilled", 10, {10, 5, 8, 8, 8}, {10, 5, 8, 4, 4}},
        OrderCase{"NoLowerBound", 10, {1, 9, 9, 8, 8}, {1, 0, 0, -1, -1}},
        OrderCase{"LevelsInOrderStayAsTheyAre", 10, {6, 2, 4, 0, 1}, {6, 2, 4, 0, 1}},
        OrderCase{"ProbableLoAboveItsHiFallsToIt", 10, {10, 9, 7, 3, 5}, {10, 7, 7, 3, 5}}),
    [](const ::testing::TestParamInfo<OrderCase>& i) { return std::string(i.param.name); });

// The form over the levels of a stored total of 10 and their defaults.
struct LevelSetTest : ::testing::Test {
  OptionFixture f;
  OptionSet o = WithLevels({10, 9, 9, 8, 8});
  void SetUp() override {
    f.Levels(10, 10, 9, 9, 8, 8);
    o.OPRN_EXACT = o.OPRN_PROB = o.OPRN_POSS = true;
  }
  // Field positions in the order the cursor visits them.
  void NextField(int times = 1) { f.Press(key::kEnter, times); }
};

TEST_F(LevelSetTest, DrawsTheFormAndRestoresTheScreen) {
  // Over a filled background, a cell that is not put back shows up in the comparison at the end.
  f.cs.t.Pattern();
  const std::string before = f.cs.ScreenText();
  f.Press(key::kEsc);
  LEVEL_SET(f.app(), o);
  ASSERT_FALSE(f.cs.seen.empty());
  EXPECT_EQ(Area(f.cs.seen[0], 2, 31, 15, 67),
            "╒═[ Duplication Levels ]════════════╕\n"
            "│                                   │\n"
            "│  Level     LO       HI      Print │\n"
            "│  Name     Value    Value    (Y/N) │\n"
            "╞═════════╤════════╤════════╤═══════╡\n"
            "│    Exact│     10 │        │   Y   │\n"
            "│ Probable│      9 │      9 │   Y   │\n"
            "│ Possible│      8 │      8 │   Y   │\n"
            "╞═════════╧════════╧════════╧═══════╡\n"
            "│ Total Checks:     10              │\n"
            "│                                   │\n"
            "│ Enter LO and HI values, and Y/N   │\n"
            "│ to indicate printing status.      │\n"
            "╘═══════════════════════════════════╛\n");
  EXPECT_EQ(f.cs.ScreenText(), before);
}

TEST_F(LevelSetTest, TheFormTakesTheWorkingColoursWithItsShadowUpperLeft) {
  f.Press(key::kEsc);
  LEVEL_SET(f.app(), o);
  ASSERT_FALSE(f.screens.empty());
  const Screen& s = f.screens[0];
  const Session& session = f.app().session;
  EXPECT_EQ(s.Get(2, 31).attr, session.active_box);
  EXPECT_EQ(s.Get(2, 33).attr, StandardAttr(session.active_col));   // title
  EXPECT_EQ(s.Get(11, 47).attr, StandardAttr(session.active_col));  // the total
  EXPECT_EQ(s.Get(1, 40).attr, 8);                                  // shadow above
  EXPECT_EQ(s.Get(8, 30).attr, 8);                                  // and left
  // The form ends at row 15, so attribute 8 in row 16 would mean a shadow below it.
  EXPECT_NE(s.Get(16, 40).attr, 8);
  // The field being edited in the enhanced colour, the others unselected.
  const ColorSet colours = ApplyColorString(ColorSet{}, f.app().ui->color.text());
  EXPECT_EQ(s.Get(7, 48).attr, colours.enhanced());
  EXPECT_EQ(s.Get(8, 48).attr, colours.unselected());
}

TEST_F(LevelSetTest, ExactAboveTheTotalIsShownAtTheTotalAtOnce) {
  f.Type("12");
  NextField();  // into the Exact print setting
  f.Press(key::kEsc);
  LEVEL_SET(f.app(), o);
  // Columns 43 to 48 hold the LO value. The last wait is the one that takes Esc, and by then the
  // corrected level has to be drawn.
  EXPECT_EQ(f.SeenAt(f.LastSeenWith("Duplication Levels"), 7, 43, 6), "    10");
  EXPECT_EQ(Text(o), "10; 9..9; 8..8");
}

TEST_F(LevelSetTest, ProbableHiAtExactIsShownOneBelow) {
  NextField(3);  // Exact LO, Exact print, Probable LO
  f.Type("10");
  NextField();
  f.Press(key::kEsc);
  LEVEL_SET(f.app(), o);
  EXPECT_EQ(f.SeenAt(f.LastSeenWith("Duplication Levels"), 8, 52, 6), "     9");
  EXPECT_EQ(Text(o), "10; 9..9; 8..8");
}

TEST_F(LevelSetTest, LoweringExactRedrawsEveryLevelBelow) {
  f.Type("7");
  NextField();
  f.Press(key::kEsc);
  LEVEL_SET(f.app(), o);
  const size_t last = f.LastSeenWith("Duplication Levels");
  EXPECT_EQ(f.SeenAt(last, 7, 43, 6), "     7");
  // Fifteen cells from column 43 take in LO, the divider and HI. SeenAt counts code page bytes,
  // one a cell, so the conversion to UTF-8 comes after the cut.
  EXPECT_EQ(Utf8(f.SeenAt(last, 8, 43, 15)), "     6 │      6");
  EXPECT_EQ(Utf8(f.SeenAt(last, 9, 43, 15)), "     5 │      5");
  EXPECT_EQ(Text(o), "7; 6..6; 5..5");
}

TEST_F(LevelSetTest, APrintSettingTakesOnlyYOrN) {
  NextField();  // Exact print
  f.Type("x");  // refused: the field stays Y and the cursor stays
  f.Type("n");  // the last position: on to Probable LO
  f.Press(key::kEsc);
  LEVEL_SET(f.app(), o);
  EXPECT_FALSE(o.OPRN_EXACT);
  EXPECT_TRUE(o.OPRN_PROB);
  EXPECT_EQ(Text(o), "10; 9..9; 8..8");
}

TEST_F(LevelSetTest, EscOnTheFirstFieldChangesNothing) {
  // The 3 is typed but not accepted with Enter, so Esc drops it and the levels below Exact do not
  // move either.
  f.Type("3");
  f.Press(key::kEsc);
  LEVEL_SET(f.app(), o);
  EXPECT_EQ(Text(o), "10; 9..9; 8..8");
  EXPECT_TRUE(o.OPRN_EXACT);
}

TEST_F(LevelSetTest, EscKeepsTheFieldsAlreadyAcceptedAndHidesItself) {
  NextField(2);
  f.Type("5");  // Probable LO
  NextField();
  f.Type("8");  // Probable HI
  NextField(2);
  f.Type("1");  // Possible LO, abandoned
  f.Press(key::kEsc);
  LEVEL_SET(f.app(), o);
  // Accepting Probable LO 5 pulls Possible from 8..8 down to 4..4; the 1 typed later is dropped
  // with its field.
  EXPECT_EQ(Text(o), "10; 5..8; 4..4");
  // The caller finds a space as the last key and nothing waiting, so the Esc that ended the form
  // cannot end the caller's screen as well.
  EXPECT_EQ(f.keyboard().LastKey(), ' ');
  EXPECT_EQ(f.keyboard().NextKey(), 0);
  EXPECT_EQ(f.keys().starved(), 0);
}

TEST_F(LevelSetTest, TheFormEndsAfterTheLastField) {
  // Seven Enters pass the first seven of the eight fields. The N then ends the form by itself, so
  // no Enter or Esc is queued after it.
  NextField(7);
  f.Type("N");  // Possible print, the last field
  LEVEL_SET(f.app(), o);
  EXPECT_FALSE(o.OPRN_POSS);
  EXPECT_EQ(f.keys().starved(), 0);
  EXPECT_FALSE(f.cs.t.screen.cursor_visible());
}

// A plain TEST, since LevelSetTest builds its fixture with the default world and this one asks for
// World::kFixed.
TEST(LevelSetGolden, WholeScreen) {
  OptionFixture f(nullptr, World::kFixed);
  f.Levels(10, 10, 9, 9, 8, 8);
  OptionSet o = WithLevels({10, 9, 9, 8, 8});
  o.OPRN_EXACT = o.OPRN_PROB = o.OPRN_POSS = true;
  f.cs.t.Pattern();
  f.Press(key::kEsc);
  LEVEL_SET(f.app(), o);
  ASSERT_FALSE(f.screens.empty());
  ExpectGoldenScreen("options/level_set", f.screens[0]);
}

}  // namespace
}  // namespace twin
