/*
 * Builds a four-field design through the fixture, reads it into a check plan once, and tests what
 * the plan derives from it: the picked and listed fields, the total of checks, the ignore options,
 * the key and the levels.
 */
#include "engine/check_plan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/check_fixture.h"

namespace twin {
namespace {

Value T(const char* s) { return Value::Text(s); }

// Picked and listed fields come in FLDS_DAT order, each list with only its
// own fields; the current work area is left as it was.
TEST(CheckPlan, ReadsTheDesignOnceInFieldOrder) {
  CheckFixture f;
  std::vector<DesignField> fields = {Pick("NAME", 'C', 10, 6, 2),
                                     DesignField{{"NOTE", 'C', 30, 0}, false, 0, 0, true},
                                     Pick("ZIP", 'C', 5, 5), Pick("BAL", 'N', 9, 4, 1, 2)};
  // ZIP stays picked but is not listed, the reverse of NOTE, so the two lists must differ.
  fields[2].print = false;
  f.MakeTable(fields, {{T("A"), T(""), T("1"), Value::Number(1)}});
  f.Config("IGN_SPACES", Value::Logical(true));
  f.Config("MARK_EXACT", Value::Logical(true));
  // Selected last, after the setup calls, so that a change of area below can only come from
  // reading the plan.
  f.cs.areas->Select(3);
  OptionSet opt;
  CheckPlan plan = ReadCheckPlan(f.app(), &opt);
  EXPECT_EQ(f.cs.areas->current_number(), 3);
  ASSERT_EQ(plan.picked.size(), 3u);
  // Picked names keep trailing blanks, while listed names compare equal without them.
  EXPECT_EQ(plan.picked[0].name.substr(0, 5), "NAME ");
  EXPECT_EQ(plan.picked[0].chk_strt, 2);
  EXPECT_EQ(plan.picked[0].chk_len, 6);
  EXPECT_EQ(plan.picked[2].type, 'N');
  EXPECT_EQ(plan.picked[2].len, 9);
  ASSERT_EQ(plan.listed.size(), 3u);
  EXPECT_EQ(plan.listed[0].name, "NAME");
  EXPECT_EQ(plan.listed[1].name, "NOTE");
  EXPECT_EQ(plan.listed[1].len, 30);
  EXPECT_EQ(plan.listed[2].name, "BAL");
  // The check lengths add up: NAME 6 + ZIP 5 + BAL 4.
  EXPECT_EQ(plan.tot_chks, 15);
  EXPECT_EQ(plan.dbfname.substr(0, 11), "PEOPLE.DBF ");
  EXPECT_TRUE(opt.OMARK_EXAC);
  EXPECT_TRUE(plan.ignore.ign_space);
  EXPECT_FALSE(plan.ignore.ign_case);
  EXPECT_EQ(plan.key.express, "_upper(NAME+ZIP+STR(BAL))");
  // Full field widths count here, not check lengths: 10 + 5 + 9.
  EXPECT_EQ(plan.key.key_len, 24);
  const DupeLevels& levels = plan.levels;
  // Exact takes all 15 hits; possible begins two below.
  EXPECT_EQ(levels.exact_lo, 15);
  EXPECT_EQ(levels.poss_lo, 13);
}

}  // namespace
}  // namespace twin
