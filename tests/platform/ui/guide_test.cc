#include "platform/ui/guide.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace twin {
namespace {

class GuideTest : public testing::Test {
 protected:
  GuideTest() : clock_(NewVirtualClock()), keyboard_(&keys_, clock_.get()) {
    ui_.screen = &screen_;
    ui_.keyboard = &keyboard_;
    ui_.clock = clock_.get();
  }
  std::string Row24() const { return screen_.RowText(24); }
  // Row 24 without the blanks around the text.
  std::string Line() const {
    const std::string r = Row24();
    const size_t a = r.find_first_not_of(' ');
    return a == std::string::npos ? "" : r.substr(a, r.find_last_not_of(' ') - a + 1);
  }

  Screen screen_;
  QueueKeySource keys_;
  std::unique_ptr<Clock> clock_;
  Keyboard keyboard_;
  Ui ui_;
};

TEST(KeyNameTest, NamesTheKeysKeyLinesUse) {
  const std::pair<int, const char*> cases[] = {
      {key::kEnter, "Enter"}, {key::kEsc, "Esc"},   {key::kF1, "F1"},   {key::kF2, "F2"},
      {key::kF10, "F10"},     {key::kPgDn, "PgDn"}, {key::kTab, "Tab"}, {'A', ""}};
  for (const auto& [code, name] : cases) EXPECT_EQ(KeyName(code), name) << code;
}

TEST_F(GuideTest, HotKeysWithALabelFollowTheScreensOwnKeysInKeyOrder) {
  // Bound F2 first, then F1; the line names F1 first. A key without a
  // label is not named.
  keyboard_.SetHotKey(
      key::kF2, [] {}, "Memory");
  keyboard_.SetHotKey(
      key::kF1, [] {}, "Help");
  keyboard_.SetHotKey(key::kF5, [] {});
  ScreenGuide waits{"A", {{"Enter", "Choose"}}, {}};
  ScreenGuide any_key{"B", {{"Any key", "Continue"}}, {}, false};
  DrawKeyLine(ui_, waits);
  EXPECT_EQ(Line(), "Enter Choose    F1 Help    F2 Memory");
  DrawKeyLine(ui_, any_key);
  EXPECT_EQ(Line(), "Any key Continue");
}

TEST_F(GuideTest, GapsNarrowUntilTheLineFitsAndTheLineIsCentred) {
  // Hints of 17 characters each ("Key0 does a thing").
  auto hints = [](int n) {
    ScreenGuide g{"A", {}, {}, false};
    for (int i = 0; i < n; ++i) g.keys.push_back({"Key" + std::to_string(i), "does a thing"});
    return g;
  };
  struct Case {
    int hints;
    int first_col;   // where the line starts
    int second_col;  // where the second hint's key starts
  };
  const Case cases[] = {
      {2, 21, 21 + 17 + 4},  // 38 with a gap of 4, centred
      {4, 0, 17 + 4},        // 68 + 3 gaps of 4 = 80 exactly
      {5, 0, 17 + 1},        // 85 + 4 gaps of 1 is too wide still: gaps of 1 from column 0
  };
  for (const Case& c : cases) {
    const std::vector<KeyLineCell> cells = LayOutKeyLine(ui_, hints(c.hints));
    ASSERT_EQ(cells.size(), size_t(2 * c.hints));
    EXPECT_EQ(cells[0].col, c.first_col) << c.hints;
    EXPECT_EQ(cells[2].col, c.second_col) << c.hints;
  }
}

TEST_F(GuideTest, ColoursFollowTheDisplay) {
  ScreenGuide g{"A", {{"Esc", "Leave"}}, {}, false};
  for (int type : {8, 7}) {
    ui_.display_type = type;
    DrawKeyLine(ui_, g);
    const int col = static_cast<int>(Row24().find("Esc"));
    const bool colour = type == 8;
    EXPECT_EQ(screen_.Get(24, col).attr, colour ? 0x31 : 0x0F) << type;
    EXPECT_EQ(screen_.Get(24, col + 4).attr, colour ? 0x30 : 0x07) << type;
    EXPECT_EQ(screen_.Get(24, 0).attr, colour ? 0x30 : 0x07) << type;
  }
}

TEST_F(GuideTest, ScopesNestAndPutBackTheRowUnderThem) {
  screen_.PutText(24, 0, "BACKGROUND", 0x1F);
  const std::string background = Row24();
  ScreenGuide outer{"Outer", {{"Esc", "Leave"}}, {}, false};
  ScreenGuide inner{"Inner", {{"Enter", "Accept"}}, {}, false};
  {
    GuideScope a(ui_, outer);
    EXPECT_EQ(Line(), "Esc Leave");
    {
      GuideScope b(ui_, inner);
      EXPECT_EQ(Line(), "Enter Accept");
      ASSERT_EQ(ui_.guides.size(), 2u);
      EXPECT_EQ(ui_.guides.back(), &inner);
    }
    EXPECT_EQ(Line(), "Esc Leave");
    ASSERT_EQ(ui_.guides.size(), 1u);
    EXPECT_EQ(ui_.guides.back(), &outer);
  }
  EXPECT_EQ(Row24(), background);
  EXPECT_EQ(screen_.Get(24, 0).attr, 0x1F);
  EXPECT_TRUE(ui_.guides.empty());
}

// A screen whose box covers row 24 keeps it, and so do the boxes opened
// over it; the row is free again when that screen closes.
TEST_F(GuideTest, AScreenWithoutKeyLineKeepsTheRowForTheBoxesOverIt) {
  screen_.PutText(24, 0, "FRAME", 0x1F);
  ScreenGuide covering{"List", {}, {"help"}, true, false};
  ScreenGuide box{"Box", {{"Any key", "Continue"}}, {}, false};
  {
    GuideScope list(ui_, covering);
    GuideScope message(ui_, box);
    EXPECT_EQ(Row24().substr(0, 5), "FRAME");
    EXPECT_TRUE(ui_.key_line_covered);
  }
  EXPECT_FALSE(ui_.key_line_covered);
  GuideScope after(ui_, box);
  EXPECT_EQ(Line(), "Any key Continue");
}

}  // namespace
}  // namespace twin
