// The record filter setting TWNFLT: unset, empty or blanks only, it is no
// filter, and the run compares every pair without a word about it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/check_fixture.h"
#include "engine/chk_sec.h"

namespace twin {
namespace {

struct NoFilter {
  const char* name;
  const char* setting;  // nullptr: not set
};

class NoFilterTest : public ::testing::TestWithParam<NoFilter> {};

TEST_P(NoFilterTest, ComparesEveryPair) {
  CheckFixture f;
  std::vector<std::vector<Value>> rows;
  for (int i = 0; i < 10; ++i)
    rows.push_back({Value::Text(i < 2 ? "SMITH" : "NAME" + std::to_string(i))});
  f.MakeTable({Pick("NAME", 'C', 10, 10)}, rows);
  if (GetParam().setting) ::setenv("TWNFLT", GetParam().setting, 1);
  CHK_SEC(f.app(), CheckSettings{});
  ::unsetenv("TWNFLT");
  EXPECT_EQ(f.cs.Seen("Invalid expression:"), 0);
  EXPECT_EQ(f.History("TOT_CHKED").number(), 9);
  EXPECT_EQ(f.History("EXCT_FND").number(), 1);
  EXPECT_EQ(f.cs.t.keys.starved(), 0);
}

INSTANTIATE_TEST_SUITE_P(Settings, NoFilterTest,
                         ::testing::Values(NoFilter{"NotSet", nullptr}, NoFilter{"Empty", ""},
                                           NoFilter{"Blanks", "   "},
                                           NoFilter{"TabsAndBlanks", " \t \t"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace twin
