/*
 * Runs MenuTo against a Screen, a virtual clock and a queue of scripted keys, then checks the
 * number returned, the colours left on the screen and the last key. A fixture ties these objects
 * together through one Ui and fills six prompts. Keys have to be queued before the menu is called,
 * since MenuTo reads them until one ends it. The key rules are covered by a table of cases;
 * drawing, hot keys, leave keys and unusual prompt lists have tests of their own.
 */
#include "platform/ui/menu.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace twin {
namespace {

const std::vector<std::string> kMain = {" Data File Selection  ", " Field Selection      ",
                                        " Number of Checks     ", " Options/Setup        ",
                                        " Start Checking       ", " Return to DOS        "};

class MenuTest : public testing::Test {
 protected:
  // The Ui receives addresses of the fixture's own members, so those members have to live as long
  // as the menu runs. The prompts stand on rows 9 to 14, all from column 29.
  MenuTest() {
    ui.screen = &screen;
    ui.keyboard = &keyboard;
    ui.clock = clock.get();
    ui.color.Set("+W/BR,W+/N,,,BR+/N");
    for (size_t i = 0; i < kMain.size(); ++i)
      prompts.push_back({9 + static_cast<int>(i), 29, kMain[i]});
  }
  // Keys are appended to the same queue on each call, so a test can call this repeatedly as long
  // as each menu uses up its keys.
  int Run(std::initializer_list<int> typed, int start = 1) {
    for (int k : typed) keys.Add(k);
    return MenuTo(ui, prompts, start);
  }
  // The entry shown in the enhanced colour (1-based), 0 when none, -1 when more.
  int Highlighted() const {
    int found = 0;
    for (size_t i = 0; i < prompts.size(); ++i) {
      // Only the first cell of a prompt is looked at. 0x0F is bright white on black, the W+/N pair
      // set in the constructor.
      if (screen.Get(prompts[i].row, prompts[i].col).attr == 0x0F) {
        if (found) return -1;
        found = static_cast<int>(i) + 1;
      }
    }
    return found;
  }

  Screen screen;
  std::unique_ptr<Clock> clock = NewVirtualClock();
  QueueKeySource keys;
  // The initializer uses keys and clock, so both must stay declared above this member.
  Keyboard keyboard{&keys, clock.get()};
  Ui ui;
  std::vector<MenuPrompt> prompts;
};

TEST_F(MenuTest, DrawsPromptsAndHighlightsTheStart) {
  // Esc ends the menu without a choice and leaves the drawn prompts on the screen for the checks.
  keys.Add(key::kEsc);
  MenuTo(ui, prompts, 3);
  EXPECT_EQ(screen.RowText(9).substr(29, 22), kMain[0]);
  EXPECT_EQ(screen.RowText(14).substr(29, 22), kMain[5]);
  EXPECT_EQ(screen.Get(9, 29).attr, 0x5F) << "others in the standard colour";
  // Row 11 is the third prompt (9 + 2), and column 50 is the last of its 22 characters (29 + 21).
  EXPECT_EQ(screen.Get(11, 50).attr, 0x0F) << "the whole prompt in the enhanced colour";
  EXPECT_EQ(Highlighted(), 3);
}

TEST_F(MenuTest, ALeaveKeyLeavesWithoutAChoiceTheKeyAsLastKeyAndTheHighlightKept) {
  for (int k : {key::kDown, key::kF5}) keys.Add(k);
  const int leave[] = {key::kF5};
  int highlighted = 0;
  EXPECT_EQ(MenuTo(ui, prompts, 2, leave, &highlighted), 0);
  // Down moves from 2 to 3 before F5 leaves, so the entry reported is the current one and not the
  // start.
  EXPECT_EQ(highlighted, 3);
  EXPECT_EQ(keyboard.LastKey(), key::kF5);
  // Without it the key is ignored.
  for (int k : {key::kF5, key::kEsc}) keys.Add(k);
  EXPECT_EQ(MenuTo(ui, prompts, 2), 0);
}

struct MenuCase {
  const char* name;
  std::vector<int> keys;
  int start;
  bool wrap;
  int result;
};

class MenuKeysTest : public MenuTest, public testing::WithParamInterface<MenuCase> {};

TEST_P(MenuKeysTest, Chooses) {
  const MenuCase& c = GetParam();
  ui.wrap = c.wrap;
  for (int k : c.keys) keys.Add(k);
  EXPECT_EQ(MenuTo(ui, prompts, c.start), c.result);
  // Together with the next check this pins the exact key that ends the menu: ending too early
  // leaves keys in the queue, ending too late asks for more.
  EXPECT_EQ(keys.starved(), 0) << "the menu ended on the keys given";
  EXPECT_EQ(keys.remaining(), 0u);
}

// A letter search begins after the current entry and comes back to it last: 'f' from 3 passes 4,
// 5, 6 and 1 before it reaches 2, and 'n' from 3 goes all the way round to 3.
INSTANTIATE_TEST_SUITE_P(
    Keys, MenuKeysTest,
    testing::Values(
        MenuCase{"EnterChoosesStart", {key::kEnter}, 2, false, 2},
        MenuCase{"EscGivesZero", {key::kDown, key::kEsc}, 1, false, 0},
        MenuCase{"DownAndRight", {key::kDown, key::kRight, key::kEnter}, 1, false, 3},
        MenuCase{"UpAndLeft", {key::kUp, key::kLeft, key::kEnter}, 5, false, 3},
        MenuCase{"NoWrapStopsAtLast", {key::kDown, key::kDown, key::kEnter}, 5, false, 6},
        MenuCase{"NoWrapStopsAtFirst", {key::kUp, key::kEnter}, 1, false, 1},
        MenuCase{"WrapDownToFirst", {key::kDown, key::kEnter}, 6, true, 1},
        MenuCase{"WrapUpToLast", {key::kUp, key::kEnter}, 1, true, 6},
        MenuCase{"Home", {key::kHome, key::kEnter}, 4, false, 1},
        MenuCase{"End", {key::kEnd, key::kEnter}, 2, false, 6},
        MenuCase{"PgDnChoosesCurrent", {key::kDown, key::kPgDn}, 1, false, 2},
        MenuCase{"PgUpChoosesCurrent", {key::kPgUp}, 4, false, 4},
        MenuCase{"StartOutOfRangeIsFirst", {key::kEnter}, 9, false, 1},
        MenuCase{"StartZeroIsFirst", {key::kEnter}, 0, false, 1},
        MenuCase{"LetterChoosesAtOnce", {'o'}, 1, false, 4},
        MenuCase{"UpperCaseLetter", {'R'}, 1, false, 6},
        MenuCase{"LetterSkipsBlanks", {'d'}, 2, false, 1},
        MenuCase{"LetterFindsNextAfterCurrent", {'S'}, 2, false, 5},
        MenuCase{"LetterWrapsAround", {'f'}, 3, false, 2},
        MenuCase{"OnlyCurrentMatches", {'n'}, 3, false, 3},
        MenuCase{"UnknownLetterIgnored", {'z', key::kEnter}, 2, false, 2},
        MenuCase{"OtherKeysIgnored", {key::kTab, ' ', key::kF3, key::kEnter}, 2, false, 2}),
    [](const testing::TestParamInfo<MenuCase>& i) { return std::string(i.param.name); });

TEST_F(MenuTest, LetterPicksTheNextOfSeveralStartingAlike) {
  prompts = {{0, 0, "Save"}, {1, 0, "Stop"}, {2, 0, "Quit"}, {3, 0, "Sort"}};
  // From 1 the next match is Stop; from 2 the search passes Quit and takes Sort; from 4 it wraps
  // to Save.
  EXPECT_EQ(Run({'s'}, 1), 2);
  EXPECT_EQ(Run({'s'}, 2), 4);
  EXPECT_EQ(Run({'s'}, 4), 1);
}

TEST_F(MenuTest, HighlightFollowsTheKeys) {
  keys.Add(key::kDown);
  keys.Add(key::kDown);
  keys.Add(key::kEsc);
  MenuTo(ui, prompts, 1);
  EXPECT_EQ(Highlighted(), 3);
}

TEST_F(MenuTest, LastKeyIsTheKeyThatEndedTheMenu) {
  EXPECT_EQ(Run({key::kDown, key::kEsc}), 0);
  EXPECT_EQ(keyboard.LastKey(), key::kEsc);
  EXPECT_EQ(Run({'o'}), 4);
  EXPECT_EQ(keyboard.LastKey(), 'o');
}

TEST_F(MenuTest, HotKeyRunsAndTheMenuGoesOn) {
  int shown = 0;
  keyboard.SetHotKey(key::kF2, [&] { ++shown; });
  // Down goes to 2, F2 runs the handler without ending the menu or moving the highlight, and Enter
  // then chooses 2.
  EXPECT_EQ(Run({key::kDown, key::kF2, key::kEnter}), 2);
  EXPECT_EQ(shown, 1);
}

TEST_F(MenuTest, EmptyListReturnsAtOnce) {
  prompts.clear();
  EXPECT_EQ(MenuTo(ui, prompts, 1), 0);
  // No key was queued, so a menu that asked for one would show up here.
  EXPECT_EQ(keys.starved(), 0);
}

TEST_F(MenuTest, TwoPromptsOnOneRow) {
  prompts = {{15, 27, " Abort Check "}, {15, 41, " Don't Abort "}};
  EXPECT_EQ(Run({key::kLeft, key::kEnter}, 2), 1);
  // Each prompt is 13 wide: the first covers columns 27 to 39, column 40 stays blank, and the
  // second starts at 41, which makes 27 characters.
  EXPECT_EQ(screen.RowText(15).substr(27, 27), " Abort Check   Don't Abort ");
}

}  // namespace
}  // namespace twin
