#include "dialogs/pick_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/achoice.h"
#include "platform/ui/kit.h"
#include "support/test_app.h"

namespace twin {
namespace {

constexpr uint8_t kTrack = 0xB2;
constexpr uint8_t kThumb = 0xDB;

std::vector<std::string> Lines(int n) {
  std::vector<std::string> v;
  for (int i = 1; i <= n; ++i) v.push_back("LINE" + std::to_string(i));
  return v;
}

// A list in the window (5,10)-(13,30): nine rows, thumb column 32, with the
// track drawn as the callers draw it (thumb at the top).
class PickListTest : public ::testing::Test {
 protected:
  static constexpr int kTop = 5, kLeft = 10, kBottom = 13, kRight = 30, kCol = 32;
  void DrawTrack() {
    for (int r = kTop; r <= kBottom; ++r) t.screen.Put(r, kCol, kTrack, 0x07);
    t.screen.Put(kTop, kCol, kThumb, 0x07);
  }
  void Keys(std::initializer_list<int> codes) {
    for (int k : codes) t.keys.Add(k);
  }
  int Run(const std::vector<std::string>& lines) {
    return ACPOS(t.app, kTop, kLeft, kBottom, kRight, lines, state);
  }
  // Rows of the track that show the thumb.
  std::vector<int> ThumbRows() const {
    // Collects every matching row, not just the first, so a thumb left behind at its old place
    // shows up as a second entry. Rows count from 0 at kTop to 8 at kBottom.
    std::vector<int> rows;
    for (int r = kTop; r <= kBottom; ++r)
      if (t.screen.Get(r, kCol).ch == kThumb) rows.push_back(r - kTop);
    return rows;
  }
  TestApp t;
  PickState state;
};

struct KeyCase {
  const char* name;
  std::vector<int> keys;  // ends with Enter
  int chosen;
};

// PickListTest already derives from ::testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in a second Test base.
class PickListKeyTest : public PickListTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(PickListKeyTest, ChoosesTheExpectedLine) {
  for (int k : GetParam().keys) t.keys.Add(k);
  DrawTrack();
  // Twenty lines against nine rows make the list longer than its window, so End giving 20 differs
  // from a stop at the last visible row.
  EXPECT_EQ(Run(Lines(20)), GetParam().chosen);
  EXPECT_EQ(state.element, GetParam().chosen);
  EXPECT_EQ(t.keys.starved(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, PickListKeyTest,
    ::testing::Values(
        KeyCase{"EnterOnFirst", {key::kEnter}, 1},
        KeyCase{"UpOnFirstWrapsToLast", {key::kUp, key::kEnter}, 20},
        KeyCase{"DownOnLastWrapsToFirst", {key::kCtrlPgDn, key::kDown, key::kEnter}, 1},
        KeyCase{"EndIsLastOfWholeList", {key::kEnd, key::kEnter}, 20},
        KeyCase{"HomeIsFirstOfWholeList", {key::kPgDn, key::kPgDn, key::kHome, key::kEnter}, 1},
        KeyCase{"RightIsDown", {key::kRight, key::kRight, key::kEnter}, 3},
        KeyCase{"LeftIsUp", {key::kDown, key::kDown, key::kLeft, key::kEnter}, 2},
        KeyCase{"LeftOnFirstWraps", {key::kLeft, key::kEnter}, 20},
        KeyCase{"OtherKeysDoNothing", {key::kTab, key::kF2 - 1, '-', key::kEnter}, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PickListTest, EscAndF10BothReturnZeroAndLastKeyTellsThemApart) {
  Keys({key::kDown, key::kEsc});
  // A nonzero start value, so the 0 checked below has to come from the Esc run.
  state.element = 3;
  EXPECT_EQ(Run(Lines(5)), 0);
  EXPECT_EQ(state.element, 0);
  EXPECT_EQ(t.keyboard.LastKey(), key::kEsc);
  Keys({key::kF10});
  EXPECT_EQ(Run(Lines(5)), 0);
  EXPECT_EQ(t.keyboard.LastKey(), key::kF10);
}

TEST_F(PickListTest, LetterJumpsToNextLineStartingWithItInEitherCase) {
  std::vector<std::string> lines = {"ALPHA", "beta", "*BRAVO", "BOX", "9LIVES", "bat"};
  Keys({'b', key::kEnter});
  EXPECT_EQ(Run(lines), 2);
  // From "beta" the next B is "BOX": "*BRAVO" is not found by its second character.
  state.element = 2;
  Keys({'B', key::kEnter});
  EXPECT_EQ(Run(lines), 4);
  Keys({'9', key::kEnter});
  state.element = 0;
  EXPECT_EQ(Run(lines), 5);
  // A mark character is not a jump key: the bar stays.
  state.element = 0;
  Keys({'*', key::kEnter});
  EXPECT_EQ(Run(lines), 1);
}

struct ThumbCase {
  const char* name;
  int winsize, count, current, offset;
};

class ThumbOffsetTest : public ::testing::TestWithParam<ThumbCase> {};

// The offset is winsize * current / count in whole numbers: 8 * 19 / 20 = 7.6 gives 7, and 8 * 2 /
// 3 gives 5. The first line gives 0 before any scaling, which matters for a list of one, where 8 *
// 1 / 1 would be 8.
TEST_P(ThumbOffsetTest, ScalesTheWindowByTheLinesShare) {
  const ThumbCase& c = GetParam();
  EXPECT_EQ(ThumbOffset(c.winsize, c.count, c.current), c.offset);
}

INSTANTIATE_TEST_SUITE_P(Cases, ThumbOffsetTest,
                         ::testing::Values(ThumbCase{"MiddleOfTwentyInNineRows", 8, 20, 10, 4},
                                           ThumbCase{"FirstLine", 8, 20, 1, 0},
                                           ThumbCase{"LastLine", 8, 20, 20, 8},
                                           ThumbCase{"OneLineFirstRuleWins", 8, 1, 1, 0},
                                           ThumbCase{"RoundsDown", 8, 20, 19, 7},
                                           ThumbCase{"ExactThreeQuarters", 8, 20, 15, 6},
                                           ThumbCase{"ShortList", 8, 3, 2, 5}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PickListTest, ThumbFollowsTheBarInWholeRows) {
  DrawTrack();
  // Down nine times to line 10 of 20, then leave.
  for (int i = 0; i < 9; ++i) t.keys.Add(key::kDown);
  t.keys.Add(key::kEsc);
  Run(Lines(20));
  EXPECT_EQ(state.old_pos, 4);
  EXPECT_EQ(ThumbRows(), std::vector<int>{4});
  // The old thumb cell became track in the active colour; the new one is "n".
  EXPECT_EQ(t.screen.Get(kTop, kCol).ch, kTrack);
  EXPECT_EQ(t.screen.Get(kTop, kCol).attr, KitAttr(t.ui, t.app.session.active_col));
  EXPECT_EQ(t.screen.Get(kTop + 4, kCol).attr, KitAttr(t.ui, "n"));
}

TEST_F(PickListTest, ReopeningHighlightsTheSameLineAtTheThumbsRow) {
  DrawTrack();
  for (int i = 0; i < 9; ++i) t.keys.Add(key::kDown);
  t.keys.Add(key::kEnter);
  // An ASSERT, because the second opening depends on the element and old_pos this run leaves in
  // state.
  ASSERT_EQ(Run(Lines(20)), 10);
  ASSERT_EQ(state.old_pos, 4);
  // Reopened: Enter at once chooses line 10 again, shown on window row 4.
  int seen_row = -1;
  t.keys.Add(key::kEnter);
  EXPECT_EQ(Run(Lines(20)), 10);
  // The list's text is still on the screen after ACPOS returns, so the row can be looked up
  // afterwards.
  for (int r = kTop; r <= kBottom; ++r)
    if (t.screen.RowText(r).substr(kLeft, 6) == "LINE10") seen_row = r - kTop;
  EXPECT_EQ(seen_row, 4);
  EXPECT_EQ(ThumbRows(), std::vector<int>{4});
}

TEST_F(PickListTest, OneLineListKeepsTheThumbAtTheTop) {
  DrawTrack();
  Keys({key::kDown, key::kUp, key::kEnd, key::kEnter});
  EXPECT_EQ(Run(Lines(1)), 1);
  EXPECT_EQ(state.old_pos, 0);
  EXPECT_EQ(ThumbRows(), std::vector<int>{0});
}

TEST_F(PickListTest, EmptyListReturnsAtOnceWithoutTakingAKey) {
  // The key is queued as bait: had the list read it, LastKey would be Enter.
  Keys({key::kEnter});
  state.element = 4;
  EXPECT_EQ(Run({}), 0);
  EXPECT_EQ(state.element, 0);
  EXPECT_NE(t.keyboard.LastKey(), key::kEnter);
  EXPECT_EQ(t.keys.starved(), 0);
}

// Lists of host names (files, directories): a name longer than the window
// (21 columns here) ends in "~" where it is cut, and the highlighted one's
// whole name stands on the names row (20) while it is highlighted.
class NamesRowTest : public PickListTest {
 protected:
  static constexpr int kNamesRow = 20;
  // Runs the list over `names` with `keys` (Esc is added); `F9` in the keys
  // records the names row at that point.
  int RunNames(const std::vector<std::string>& names, std::initializer_list<int> keys) {
    t.keyboard.SetHotKey(key::kF9, [this] { rows.push_back(t.screen.RowText(kNamesRow)); });
    Keys(keys);
    Keys({key::kEsc});
    return ACPOS(t.app, kTop, kLeft, kBottom, kRight, names, state, kNamesRow);
  }
  std::string WindowRow(int r) const { return t.screen.RowText(kTop + r).substr(kLeft, 21); }
  std::vector<std::string> rows;  // the names row at each F9
};

TEST_F(NamesRowTest, NamesThatFitLookAsInAnyList) {
  const std::vector<std::string> names = {"SHORT.DBF", std::string(21, 'x')};  // 21 fits exactly
  t.screen.PutText(kNamesRow, 0, "under the list", 0x07);
  const std::string before = t.screen.RowText(kNamesRow);
  RunNames(names, {key::kF9, key::kDown, key::kF9});
  EXPECT_EQ(WindowRow(1), std::string(21, 'x'));
  EXPECT_EQ(rows, (std::vector<std::string>{before, before}));

  // The same list without a names row, after the same keys, draws the same.
  TestApp plain;
  plain.keys.Add(key::kDown);
  plain.keys.Add(key::kEsc);
  PickState other;
  ACPOS(plain.app, kTop, kLeft, kBottom, kRight, names, other);
  for (int r = kTop; r <= kBottom; ++r) EXPECT_EQ(plain.screen.RowText(r), t.screen.RowText(r));
}

TEST_F(NamesRowTest, LongNameIsCutWithATildeAndShownWholeWhileHighlighted) {
  const std::string longer = "naturalearth_cities_of_the_world.dbf";  // 36 characters
  t.screen.PutText(kNamesRow, 0, std::string(80, '.'), 0x07);
  const std::string before = t.screen.RowText(kNamesRow);
  EXPECT_EQ(RunNames({"SHORT.DBF", longer, "OTHER.DBF"},
                     {key::kF9, key::kDown, key::kF9, key::kDown, key::kF9, key::kUp, key::kF9}),
            0);
  EXPECT_EQ(WindowRow(1), "naturalearth_cities_~");
  EXPECT_EQ(WindowRow(0), "SHORT.DBF" + std::string(12, ' '));
  // Under the window's left edge with a blank before and after it.
  const std::string whole =
      std::string(9, '.') + " " + longer + " " + std::string(80 - 9 - 38, '.');
  EXPECT_EQ(rows, (std::vector<std::string>{before, whole, before, whole}));
  // Closing the list gives the row back.
  EXPECT_EQ(t.screen.RowText(kNamesRow), before);
}

TEST_F(NamesRowTest, NameTooLongForTheScreenEndsAtItsEdge) {
  struct Case {
    size_t length;
    std::string row;  // the names row while it is highlighted
  };
  const std::string a70(70, 'a'), a100(100, 'a');
  for (const Case& c : {Case{70, std::string(8, ' ') + " " + a70 + " "},
                        Case{100, " " + std::string(78, 'a') + "~"}}) {
    SCOPED_TRACE(c.length);
    rows.clear();
    t.screen.Clear(0x07);
    RunNames({std::string(c.length, 'a')}, {key::kF9});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0], c.row);
  }
}

TEST_F(PickListTest, UnknownStatusGoesOn) {
  PickWindow w{kTop, kLeft, kBottom, kRight, 5};
  EXPECT_EQ(ACFUNC(t.app, w, state, achoice::kNoItem, 1, 0), achoice::kContinue);
  EXPECT_EQ(ACFUNC(t.app, w, state, 9, 1, 0), achoice::kContinue);
}

}  // namespace
}  // namespace twin
