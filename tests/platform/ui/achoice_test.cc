/*
 * Tests the pick list ACHOICE by queueing keys, running it to its end and looking at the line it
 * returns, the screen it leaves and the calls it made to the user function. Between keys the list
 * reports its state to that function, whose answer decides whether to go on, choose, leave or jump
 * to a letter. The function may also push a key into the shared Keyboard, which the list then
 * reads as if it had been typed. Lines count from 1 and window rows from 0, and a result of 0
 * means that nothing was chosen.
 */
#include "platform/ui/achoice.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace twin {
namespace {

// A call of the user function as it was seen.
struct Call {
  // last_key is the keyboard's last key at the moment of the call. On an idle call it is therefore
  // the key handled before, or 0 if there was none.
  int status, element, row, last_key;
  bool operator==(const Call&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Call& c) {
  return os << "{" << c.status << "," << c.element << "," << c.row << "," << c.last_key << "}";
}

class AchoiceTest : public testing::Test {
 protected:
  AchoiceTest() : clock_(NewVirtualClock()), keyboard_(&keys_, clock_.get()) {
    ui_.screen = &screen_;
    ui_.keyboard = &keyboard_;
    ui_.clock = clock_.get();
    ui_.color.Set("W/N,GR+/B,,,W/R");  // standard 0x07, enhanced 0x1E, unselected 0x47
  }
  void Keys(std::initializer_list<int> codes) {
    for (int k : codes) keys_.Add(k);
  }

  // A handler that answers as the program's pick-list handler does: wraps
  // round at both ends, Home/End to the first/last line, Left/Right as
  // Up/Down, Enter chooses, Esc and F10 leave, letters and digits jump. It
  // records every call.
  AchoiceFunction Handler() {
    // The function captures the fixture, so it must not be used after the test.
    return [this](int status, int element, int row) {
      int k = keyboard_.LastKey();
      calls_.push_back({status, element, row, k});
      switch (status) {
        case achoice::kHitTop:
          // The list does not wrap by itself. The handler pushes the key for the far end and goes
          // on, and the list then reads that key next.
          keyboard_.Push(key::kCtrlPgDn);
          return achoice::kContinue;
        case achoice::kHitBottom:
          keyboard_.Push(key::kCtrlPgUp);
          return achoice::kContinue;
        case achoice::kException:
          // Here the list passes on a key it leaves to the function, so the key decides what
          // happens in the second switch.
          break;
        default:
          return achoice::kContinue;
      }
      switch (k) {
        case key::kF10:
        case key::kEsc:
          return achoice::kAbort;
        case key::kLeft:
          keyboard_.Push(key::kUp);
          return achoice::kContinue;
        case key::kRight:
          keyboard_.Push(key::kDown);
          return achoice::kContinue;
        case key::kHome:
          keyboard_.Push(key::kCtrlPgUp);
          return achoice::kContinue;
        case key::kEnd:
          keyboard_.Push(key::kCtrlPgDn);
          return achoice::kContinue;
        case key::kEnter:
          return achoice::kSelect;
        default:
          // The range is checked first, because isalnum is defined only for values an unsigned
          // char can hold, and key codes may lie outside it. kGoto asks the list to look for the
          // next line with that letter.
          if (k > 0 && k < 256 && std::isalnum(k)) return achoice::kGoto;
          return achoice::kContinue;
      }
    };
  }

  std::string Row(int row, int col, int len) const { return screen_.RowText(row).substr(col, len); }

  Screen screen_;
  // keys_ and clock_ must stay above keyboard_, which takes pointers to both while the fixture is
  // being built.
  QueueKeySource keys_;
  std::unique_ptr<Clock> clock_;
  Keyboard keyboard_;
  Ui ui_;
  std::vector<Call> calls_;
};

// Five lines are more than the three-row windows used below can show, so moving down has to
// scroll. Two lines start with 'A', the first and the fourth, for the letter searches.
const std::vector<std::string> kFruit = {"Apple", "Banana", "Cherry", "Avocado", "Date"};

struct WalkCase {
  const char* name;
  std::vector<int> keys;
  int result;
};

class AchoiceWalkTest : public AchoiceTest, public testing::WithParamInterface<WalkCase> {};

TEST_P(AchoiceWalkTest, EndsOnTheExpectedLine) {
  const WalkCase& c = GetParam();
  for (int k : c.keys) keys_.Add(k);
  EXPECT_EQ(ACHOICE(ui_, 5, 10, 7, 20, kFruit, {}, Handler(), 1, 0), c.result);
  // The list must read exactly the keys it was given: none may be left over, and it may not ask
  // for one more.
  EXPECT_EQ(keys_.starved(), 0);
  EXPECT_EQ(keys_.remaining(), 0u);
  EXPECT_EQ(keyboard_.LastKey(), c.keys.back());
}

INSTANTIATE_TEST_SUITE_P(
    Keys, AchoiceWalkTest,
    testing::Values(
        WalkCase{"DownDown", {key::kDown, key::kDown, key::kEnter}, 3},
        WalkCase{"UpOnTheFirstWrapsToTheLast", {key::kUp, key::kEnter}, 5},
        WalkCase{"DownOnTheLastWrapsToTheFirst", {key::kCtrlPgDn, key::kDown, key::kEnter}, 1},
        WalkCase{"EndGoesToTheLast", {key::kEnd, key::kEnter}, 5},
        WalkCase{"HomeGoesToTheFirst", {key::kDown, key::kDown, key::kHome, key::kEnter}, 1},
        WalkCase{"HomeOnTheFirstStays", {key::kHome, key::kEnter}, 1},
        WalkCase{"EndOnTheLastStays", {key::kEnd, key::kEnd, key::kEnter}, 5},
        WalkCase{"RightAndLeft", {key::kRight, key::kRight, key::kLeft, key::kEnter}, 2},
        WalkCase{"LetterJumpsToTheNextLine", {'a', key::kEnter}, 4},
        WalkCase{"LetterWrapsRound", {'a', 'A', key::kEnter}, 1},
        WalkCase{"LetterWithoutALineStays", {key::kDown, 'z', key::kEnter}, 2},
        WalkCase{"PgDnMovesAWindow", {key::kPgDn, key::kEnter}, 4},
        WalkCase{"PgDnStopsAtTheLast", {key::kPgDn, key::kPgDn, key::kEnter}, 5},
        WalkCase{"PgDnOnTheLastWraps", {key::kPgDn, key::kPgDn, key::kPgDn, key::kEnter}, 1},
        WalkCase{"PgUpOnTheFirstWraps", {key::kPgUp, key::kEnter}, 5},
        WalkCase{"EscLeaves", {key::kDown, key::kEsc}, 0}, WalkCase{"F10Leaves", {key::kF10}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AchoiceTest, UserFunctionSeesEveryStatusItsLineAndRow) {
  Keys({key::kDown, key::kDown, key::kDown, key::kUp, key::kEnter});
  EXPECT_EQ(ACHOICE(ui_, 5, 10, 7, 20, kFruit, {}, Handler(), 1, 0), 3);
  // Idle after each move while no key waits; the window of three rows
  // scrolls when the bar goes below its last row.
  EXPECT_EQ(calls_, (std::vector<Call>{{0, 1, 0, 0},
                                       {0, 2, 1, key::kDown},
                                       {0, 3, 2, key::kDown},
                                       {0, 4, 2, key::kDown},
                                       {0, 3, 1, key::kUp},
                                       {3, 3, 1, key::kEnter}}));
}

// The idle call comes before every key, also one that is already waiting
// (typed ahead, or put into the buffer by the user function), and a key the
// user function puts into the buffer comes before keys typed ahead.
TEST_F(AchoiceTest, IdleComesBeforeEveryKeyAndPushedKeysBeforeTypedOnes) {
  for (bool ahead : {false, true}) {
    calls_.clear();
    // The first idle call records the last key, so without this the second round would start with
    // the Esc of the first.
    keyboard_.SetLastKey(0);
    keys_.SetTypeAhead(ahead);
    Keys({key::kUp, key::kEsc});
    EXPECT_EQ(ACHOICE(ui_, 5, 10, 7, 20, kFruit, {}, Handler(), 1, 0), 0);
    EXPECT_EQ(calls_, (std::vector<Call>{{0, 1, 0, 0},
                                         {1, 1, 0, key::kUp},
                                         {0, 1, 0, key::kUp},
                                         {0, 5, 2, key::kCtrlPgDn},
                                         {3, 5, 2, key::kEsc}}))
        << (ahead ? "typed ahead" : "typed slowly");
  }
}

TEST_F(AchoiceTest, DrawsTheWindowWithTheHighlight) {
  std::vector<std::string> rows;
  // The hot key copies the rows while the list is still open and waiting for its next key.
  keyboard_.SetHotKey(key::kF2, [&] {
    for (int r = 5; r <= 7; ++r) rows.push_back(Row(r, 10, 6));
  });
  Keys({key::kDown, key::kDown, key::kDown, key::kF2, key::kEsc});
  ACHOICE(ui_, 5, 10, 7, 15, {"Apple", "Banana", "Cherry", "Avocado-long", "Date"}, {}, Handler(),
          1, 0);
  EXPECT_EQ(rows, (std::vector<std::string>{"Banana", "Cherry", "Avocad"}));
  EXPECT_EQ(screen_.Get(7, 10).attr, 0x1E);
  EXPECT_EQ(screen_.Get(7, 15).attr, 0x1E) << "the bar covers the window's width";
  EXPECT_EQ(screen_.Get(6, 10).attr, 0x07);
  EXPECT_EQ(Row(5, 16, 1), " ") << "nothing drawn right of the window";
}

TEST_F(AchoiceTest, ShortListLeavesBlankRows) {
  Keys({key::kEsc});
  ACHOICE(ui_, 2, 0, 5, 9, {"One", "Two"}, {}, Handler(), 1, 0);
  EXPECT_EQ(Row(2, 0, 10), "One       ");
  EXPECT_EQ(Row(3, 0, 10), "Two       ");
  EXPECT_EQ(Row(4, 0, 10), std::string(10, ' '));
  // Rows below the last line are blanked in the standard colour, so nothing that stood there
  // before shows through.
  EXPECT_EQ(screen_.Get(4, 0).attr, 0x07);
}

TEST_F(AchoiceTest, OpensOnTheGivenLineAtTheGivenRow) {
  std::vector<std::string> items;
  for (int i = 1; i <= 20; ++i) items.push_back("Line " + std::to_string(i));
  Keys({key::kEnter});
  // Line 10 at window row 4 of a nine-row window: lines 6 to 14 are shown.
  EXPECT_EQ(ACHOICE(ui_, 9, 53, 17, 65, items, {}, Handler(), 10, 4), 10);
  EXPECT_EQ(Row(9, 53, 7), "Line 6 ");
  EXPECT_EQ(Row(13, 53, 7), "Line 10");
  EXPECT_EQ(screen_.Get(13, 53).attr, 0x1E);
  EXPECT_EQ(Row(17, 53, 7), "Line 14");
  EXPECT_EQ(calls_.front(), (Call{0, 10, 4, 0}));
}

struct OpenCase {
  const char* name;
  int element, row;
  int expect_element, expect_row;
};

class AchoiceOpenTest : public AchoiceTest, public testing::WithParamInterface<OpenCase> {};

TEST_P(AchoiceOpenTest, KeepsTheStartInsideTheList) {
  const OpenCase& c = GetParam();
  Keys({key::kEsc});
  ACHOICE(ui_, 5, 10, 7, 20, kFruit, {}, Handler(), c.element, c.row);
  // Only the first call counts, since it reports where the list opened; the Esc just closes it.
  EXPECT_EQ(calls_.front(), (Call{0, c.expect_element, c.expect_row, 0}));
}

INSTANTIATE_TEST_SUITE_P(Starts, AchoiceOpenTest,
                         testing::Values(OpenCase{"ZeroIsTheFirstLine", 0, 0, 1, 0},
                                         OpenCase{"PastTheEndIsTheLast", 9, 2, 5, 2},
                                         OpenCase{"RowAboveTheFirstLine", 2, 2, 2, 1},
                                         OpenCase{"RowBelowTheWindow", 4, 7, 4, 2},
                                         OpenCase{"NegativeRow", 3, -1, 3, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AchoiceTest, LinesThatCannotBeChosenAreSkippedAndDimmed) {
  std::vector<bool> can = {false, true, false, true, true};
  Keys({key::kDown, key::kUp, key::kUp, 'a', key::kEnter});
  // Opens on Banana (Apple cannot be chosen), Down skips Cherry, Up comes
  // back to Banana, Up on the first choosable line wraps to Date, 'a' finds
  // Avocado but never Apple.
  EXPECT_EQ(ACHOICE(ui_, 5, 10, 9, 20, kFruit, can, Handler(), 1, 0), 4);
  EXPECT_EQ(screen_.Get(5, 10).attr, 0x47);
  EXPECT_EQ(screen_.Get(7, 10).attr, 0x47);
  EXPECT_EQ(calls_[0], (Call{0, 2, 1, 0}));
  EXPECT_EQ(calls_[1], (Call{0, 4, 3, key::kDown}));
}

TEST_F(AchoiceTest, EmptyListReturnsAtOnce) {
  Keys({'x'});
  // There is nothing to show, so the list returns before it reads a key or calls the function. The
  // 'x' stays in the queue for whoever reads next.
  EXPECT_EQ(ACHOICE(ui_, 5, 10, 7, 20, {}, {}, Handler(), 1, 0), 0);
  EXPECT_EQ(keys_.remaining(), 1u);
  EXPECT_TRUE(calls_.empty());
}

TEST_F(AchoiceTest, NothingToChooseGivesStatusFourAndEscLeaves) {
  Keys({key::kEnter, key::kEsc});
  // The handler answers every status 4 with "continue", so it is the list itself that leaves on
  // Esc. Enter chooses nothing here.
  EXPECT_EQ(ACHOICE(ui_, 5, 10, 7, 20, {"A", "B"}, {false, false}, Handler(), 1, 0), 0);
  EXPECT_EQ(calls_.size(), 2u);
  for (const Call& c : calls_) EXPECT_EQ(c.status, achoice::kNoItem);
  EXPECT_EQ(keys_.remaining(), 0u);
}

TEST_F(AchoiceTest, WithoutUserFunction) {
  struct Case {
    std::vector<int> keys;
    int result;
  };
  // With no function the list handles Home, End, Enter, Esc and letters itself. Nothing wraps: Up
  // on the first line stays there, and Left does not move the bar, so the Enter after them returns
  // 1.
  for (const Case& c : std::vector<Case>{{{key::kEnd, key::kEnter}, 5},
                                         {{key::kEnd, key::kHome, key::kEnter}, 1},
                                         {{'c', key::kEnter}, 3},
                                         {{key::kUp, key::kLeft, key::kEnter}, 1},
                                         {{key::kDown, key::kEsc}, 0}}) {
    for (int k : c.keys) keys_.Add(k);
    EXPECT_EQ(ACHOICE(ui_, 5, 10, 7, 20, kFruit, {}, nullptr, 1, 0), c.result);
    EXPECT_EQ(keys_.remaining(), 0u);
  }
}

TEST_F(AchoiceTest, HotKeysWorkInTheList) {
  int f2 = 0;
  keyboard_.SetHotKey(key::kF2, [&] { ++f2; });
  Keys({key::kF2, key::kDown, key::kEnter});
  // F2 runs its own action and does not disturb the list, which goes on with Down and Enter and
  // returns 2.
  EXPECT_EQ(ACHOICE(ui_, 5, 10, 7, 20, kFruit, {}, Handler(), 1, 0), 2);
  EXPECT_EQ(f2, 1);
}

TEST_F(AchoiceTest, ReopeningAfterAChoiceShowsTheSameLineAtTheSameRow) {
  std::vector<std::string> items;
  for (int i = 1; i <= 20; ++i) items.push_back("Line " + std::to_string(i));
  Keys({key::kPgDn, key::kDown, key::kEnter});
  int element = ACHOICE(ui_, 9, 53, 17, 65, items, {}, Handler(), 1, 0);
  ASSERT_EQ(element, 11);
  // The last call was the one for Enter, so its row is where the chosen line stood. Passing it
  // back with the line number is what makes the second window match the first.
  int row = calls_.back().row;
  std::string first_shown = Row(9, 53, 7);
  calls_.clear();
  Keys({key::kEnter});
  EXPECT_EQ(ACHOICE(ui_, 9, 53, 17, 65, items, {}, Handler(), element, row), 11);
  // The last key is still the Enter that closed the first list, because opening a list does not
  // reset it.
  EXPECT_EQ(calls_.front(), (Call{0, 11, row, key::kEnter}));
  EXPECT_EQ(Row(9, 53, 7), first_shown);
}

}  // namespace
}  // namespace twin
