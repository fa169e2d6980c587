#include "dialogs/messages.h"

#include <gtest/gtest.h>

#include "support/test_app.h"

namespace twin {
namespace {

// Runs the dialog with a hook that takes a picture of the screen while the
// dialog waits for its first key.
class DialogTest : public ::testing::Test {
 protected:
  void SnapOnFirstWait() {
    t.keyboard.SetIdleHook([this] {
      if (!snapped) {
        shown = t.screen;
        snapped = true;
      }
    });
  }
  TestApp t;
  Screen shown;
  bool snapped = false;
};

TEST_F(DialogTest, MsgOfOneLineOccupiesRowsEightToTwelveAndRestoresTheScreen) {
  t.Pattern();
  Screen before = t.screen;
  SnapOnFirstWait();
  t.keys.Add('x');
  EXPECT_TRUE(MSG(t.app, {"Hello"}));
  EXPECT_EQ(t.screen.cells(), before.cells());
  // W = 16: left = int(63/2 - 1) = 30, right = 48.
  EXPECT_EQ(shown.Get(8, 30).ch, 0xC9);
  EXPECT_EQ(shown.Get(8, 48).ch, 0xBB);
  EXPECT_EQ(shown.Get(12, 30).ch, 0xC8);
  EXPECT_EQ(shown.Get(8, 30).attr, 78);
  EXPECT_EQ(shown.RowText(10).substr(32, 5), "Hello");
  EXPECT_EQ(shown.RowText(12).substr(32, 18), "[ Press a key... ]");
  EXPECT_EQ(shown.Get(10, 32).attr, 0x4E);  // GR+/R
  // Shadow: column 49 rows 9..13 and row 13 columns 31..49 take attribute 8.
  EXPECT_EQ(shown.Get(13, 31).attr, 8);
  EXPECT_EQ(shown.Get(9, 49).attr, 8);
  EXPECT_EQ(shown.Get(13, 30).attr, before.Get(13, 30).attr);
}

TEST_F(DialogTest, MsgOfNineLinesReachesRowTwentyAndTakesNoMore) {
  std::vector<std::string> lines;
  for (int i = 1; i <= 11; ++i) lines.push_back("line " + std::to_string(i));
  SnapOnFirstWait();
  t.keys.Add(key::kEnter);
  MSG(t.app, lines);
  EXPECT_EQ(shown.Get(20, 30).ch, 0xC8);
  EXPECT_EQ(shown.RowText(18).substr(32, 6), "line 9");
  EXPECT_EQ(shown.Get(21, 31).attr, 8);
  EXPECT_EQ(shown.RowText(19).find("line 10"), std::string::npos);
}

TEST_F(DialogTest, MsgLineLongerThanTheScreenIsShortenedInsideTheFrame) {
  t.Pattern();
  Screen before = t.screen;
  SnapOnFirstWait();
  t.keys.Add('x');
  const std::string path = "C:\\" + std::string(120, 'D') + "\\PEOPLE.DBF";
  MSG(t.app, {path + " is damaged: its header is cut short."});
  EXPECT_EQ(t.screen.cells(), before.cells());
  // W = 76: left = int(3/2 - 1) = 0, right = 78, the shadow in column 79.
  EXPECT_EQ(shown.Get(8, 0).ch, 0xC9);
  EXPECT_EQ(shown.Get(8, 78).ch, 0xBB);
  EXPECT_EQ(shown.Get(10, 78).ch, 0xBA);
  EXPECT_EQ(shown.Get(10, 79).attr, 8);
  const std::string row = shown.RowText(10).substr(2, 75);
  EXPECT_EQ(row.substr(0, 10), "C:\\DDDDDDD");
  EXPECT_NE(row.find("..."), std::string::npos) << row;
  EXPECT_EQ(row.substr(row.size() - 24), "its header is cut short.");
}

TEST_F(DialogTest, MsgOnMonochromeUsesBlackOnWhite) {
  t.ui.display_type = 7;
  SnapOnFirstWait();
  t.keys.Add('x');
  MSG(t.app, {"A"});
  EXPECT_EQ(shown.Get(8, 30).attr, 112);
  EXPECT_EQ(shown.Get(10, 32).attr, 0x70);
}

TEST(Messyn, ArgumentsSettlePromptsAndPosition) {
  auto T = [](const char* s) { return Value::Text(s); };
  auto N = [](double d) { return Value::Number(d); };
  // Question only: YES/NO at row 12, left = int(35 - 10/2) = 30.
  MessynLayout a = SettleMessyn({T("Question??")});
  EXPECT_EQ(a.first, "YES");
  EXPECT_EQ(a.top, 12);
  EXPECT_EQ(a.left, 30);
  // P = 3 + 2 + 6 = 11, Q = 14, B = 14, C1 = 30 + (14 - 7) / 2 = 33, C2 = 38.
  EXPECT_EQ(a.right, 44);
  EXPECT_EQ(a.col1, 33);
  EXPECT_EQ(a.col2, 38);
  // Two arguments: the second is ignored.
  MessynLayout b = SettleMessyn({T("Question??"), T("Go")});
  EXPECT_EQ(b.first, "YES");
  // Three: prompts taken, default position; odd length truncates 35 - 4.5.
  MessynLayout c = SettleMessyn({T("Abcdefghi"), T("Use"), T("Pick")});
  EXPECT_EQ(c.first, "Use");
  EXPECT_EQ(c.second, "Pick");
  EXPECT_EQ(c.left, 30);
  EXPECT_EQ(c.top, 12);
  // Five with text second: position from the fourth and fifth.
  MessynLayout d = SettleMessyn({T("Q"), T("A"), T("B"), N(3), N(4)});
  EXPECT_EQ(d.top, 3);
  EXPECT_EQ(d.left, 4);
  // Numbers second: position first, prompts only with all five.
  MessynLayout e = SettleMessyn({T("Q"), N(5), N(6), T("One")});
  EXPECT_EQ(e.top, 5);
  EXPECT_EQ(e.first, "YES");
  MessynLayout f = SettleMessyn({T("Q"), N(5), N(6), T("One"), T("Two")});
  EXPECT_EQ(f.second, "Two");
}

TEST_F(DialogTest, MessynAnswersAndRestores) {
  t.Pattern();
  Screen before = t.screen;
  t.keys = QueueKeySource{key::kEnter, key::kRight, key::kEnter, key::kEsc};
  EXPECT_TRUE(MESSYN(t.app, "Delete it?"));
  EXPECT_FALSE(MESSYN(t.app, "Delete it?"));
  EXPECT_FALSE(MESSYN(t.app, "Delete it?"));
  EXPECT_EQ(t.screen.cells(), before.cells());
  EXPECT_TRUE(MESSYN(t.app, std::vector<Value>{}).is_text());
}

TEST_F(DialogTest, AbortShowsNothingUnlessTheLastKeyWasEsc) {
  t.Pattern();
  Screen before = t.screen;
  t.keyboard.SetLastKey('a');
  EXPECT_FALSE(ABORT(t.app));
  EXPECT_EQ(t.screen.cells(), before.cells());
}

TEST_F(DialogTest, AbortIgnoresEscAndStartsOnDontAbort) {
  t.Pattern();
  Screen before = t.screen;
  t.keyboard.SetLastKey(key::kEsc);
  t.keys = QueueKeySource{key::kEsc, key::kEsc, key::kEnter};
  EXPECT_FALSE(ABORT(t.app));
  EXPECT_EQ(t.keys.remaining(), 0u);
  t.keyboard.SetLastKey(key::kEsc);
  t.keys = QueueKeySource{key::kLeft, key::kEnter};
  EXPECT_TRUE(ABORT(t.app));
  EXPECT_EQ(t.screen.cells(), before.cells());
}

TEST_F(DialogTest, PrnCheckReadyShowsNothing) {
  t.Pattern();
  Screen before = t.screen;
  EXPECT_TRUE(PRN_CHECK(t.app, [] { return 0; }));
  EXPECT_EQ(t.screen.cells(), before.cells());
}

TEST_F(DialogTest, PrnCheckClosesByItselfWhenThePrinterComesOn) {
  int calls = 0;
  SnapOnFirstWait();
  // Off line at first, ready at the third look; no key is pressed (the queue
  // times out as Esc only when empty, so feed "no key" as 0).
  t.keys = QueueKeySource{0, 0, 0};
  EXPECT_TRUE(PRN_CHECK(t.app, [&] { return ++calls >= 3 ? 0 : 1; }));
  EXPECT_EQ(shown.RowText(10).substr(18, 43), "Printer offline/unselected.  Please select.");
  EXPECT_EQ(shown.RowText(8).substr(30, 21), "[ PRINTER NOT READY ]");
}

TEST_F(DialogTest, PrnCheckGivesUpOnEscAndShowsTheUnknownStatus) {
  SnapOnFirstWait();
  t.keys = QueueKeySource{key::kEsc};
  EXPECT_FALSE(PRN_CHECK(t.app, [] { return -1; }));
  EXPECT_EQ(shown.RowText(10).substr(18, 37), "I have no idea, but it isn't working.");
}

}  // namespace
}  // namespace twin
