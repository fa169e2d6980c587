#include "dialogs/help.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_app.h"

namespace twin {
namespace {

// Takes a picture of the screen at every wait for a key.
class HelpWindowTest : public ::testing::Test {
 protected:
  HelpWindowTest() {
    t.keyboard.SetIdleHook([this] { shots.push_back(t.screen); });
    for (int i = 1; i <= 30; ++i) long_guide.help.push_back("line " + std::to_string(i));
  }
  // The text of the window's first line and where the window stands.
  static std::string FirstLine(const Screen& s) {
    std::string row = s.RowText(3);  // 22 rows: top border on row 1, text from row 3
    return row.substr(row.find("line"), 7);
  }
  TestApp t;
  std::vector<Screen> shots;
  ScreenGuide long_guide{"Long", {}, {}};
};

TEST_F(HelpWindowTest, ALongTextScrollsAndEscPutsTheScreenBack) {
  t.Pattern();
  GuideScope screen(t.ui, long_guide);
  const Screen with_key_line = t.screen;
  for (int k :
       {key::kDown, key::kPgDn, key::kEnd, key::kUp, key::kHome, key::kUp, int{'x'}, key::kEsc})
    t.keys.Add(k);
  HELP(t.app);
  ASSERT_EQ(shots.size(), 8u);
  // 18 lines at once; Down one, PgDn a window (but not past the end), End
  // the last window, Up one, Home the first, Up at the top and other keys
  // nothing.
  const char* firsts[] = {"line 1 ", "line 2 ", "line 13", "line 13",
                          "line 12", "line 1 ", "line 1 ", "line 1 "};
  for (size_t i = 0; i < shots.size(); ++i) EXPECT_EQ(FirstLine(shots[i]), firsts[i]) << i;
  EXPECT_NE(shots[1].RowText(22).find("[ 2-19 of 30 ]"), std::string::npos) << shots[1].RowText(22);
  EXPECT_NE(shots[0].RowText(24).find("PgUp PgDn Scroll"), std::string::npos);
  EXPECT_NE(shots[0].RowText(1).find("[ Help: Long ]"), std::string::npos);
  EXPECT_EQ(t.screen.cells(), with_key_line.cells());
  EXPECT_EQ(t.keys.remaining(), 0u);
}

TEST_F(HelpWindowTest, NothingHappensWithoutAGuideOrWithoutHelpText) {
  t.Pattern();
  const Screen before = t.screen;
  t.keys.Add(key::kEsc);
  HELP(t.app);  // no guide in view
  ScreenGuide silent{"Silent", {{"Any key", "Continue"}}, {}, false};
  GuideScope scope(t.ui, silent);
  const Screen with_line = t.screen;
  HELP(t.app);  // a guide without help text
  EXPECT_EQ(t.screen.cells(), with_line.cells());
  EXPECT_EQ(t.keys.remaining(), 1u);  // no key was taken
  EXPECT_NE(before.RowText(24), with_line.RowText(24));
}

}  // namespace
}  // namespace twin
