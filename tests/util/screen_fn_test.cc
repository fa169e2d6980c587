/*
 * Checks the screen functions by drawing into an in-memory Screen and reading the cells back, each
 * a character and an attribute byte. The fixture joins screen, keyboard, clock and bell into the
 * Ui that almost every function takes. Tests that must show what stays untouched fill the screen
 * with a pattern first, copy it, act, and compare cell by cell. Tones are checked as plain numbers
 * and through the bells counted and the time slept, so no test really waits.
 */
#include "util/screen_fn.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/kit.h"

namespace twin {
namespace {

// Sleeping moves the time forward at once and adds to slept, so a test can read the length of a
// pause exactly.
class CountingClock : public Clock {
 public:
  int64_t NowMs() override { return ms; }
  LocalTime Now() override { return LocalTime{}; }
  void SleepMs(int64_t d) override {
    slept += d;
    ms += d;
  }
  bool is_virtual() const override { return true; }
  int64_t ms = 0;
  int64_t slept = 0;
};

class ScreenFnTest : public testing::Test {
 protected:
  // Ui holds plain pointers to the fixture's own members, and the bell captures this, so neither
  // may be used beyond the test.
  ScreenFnTest() {
    ui.screen = &screen;
    ui.keyboard = &keyboard;
    ui.clock = &clock;
    ui.bell = [this] { ++bells; };
  }
  // Fills the screen with a pattern of characters and attributes that
  // differs from cell to cell.
  void Pattern() {
    for (int r = 0; r < Screen::kRows; ++r)
      for (int c = 0; c < Screen::kCols; ++c)
        screen.Put(r, c, static_cast<uint8_t>('A' + (r + c) % 26),
                   static_cast<uint8_t>((r * 7 + c) & 0x7F));
  }

  Screen screen;
  CountingClock clock;
  QueueKeySource keys;
  // Takes the addresses of keys and clock, so both are declared before it.
  Keyboard keyboard{&keys, &clock};
  Ui ui;
  int bells = 0;
};

TEST_F(ScreenFnTest, MainMenuBoxWithShadowChangesOnlyAttributesOutside) {
  Pattern();
  Screen before = screen;
  BOX(ui, 7, 28, 16, 51, kFrameDoubleAcross, 95, 3, 8);
  // Code 3 puts the shadow at the lower right: column 52 beside the box and row 17 below it, each
  // starting one cell late. The corner (17,52) is in both loops, and the set keeps it once.
  std::set<std::pair<int, int>> shadow;
  for (int r = 8; r <= 17; ++r) shadow.insert({r, 52});
  for (int c = 29; c <= 52; ++c) shadow.insert({17, c});
  for (int r = 0; r < Screen::kRows; ++r) {
    for (int c = 0; c < Screen::kCols; ++c) {
      bool in_box = r >= 7 && r <= 16 && c >= 28 && c <= 51;
      Cell now = screen.Get(r, c);
      Cell was = before.Get(r, c);
      if (in_box) {
        ASSERT_EQ(now.attr, 95) << r << "," << c;
      } else if (shadow.count({r, c})) {
        ASSERT_EQ(now.attr, 8) << r << "," << c;
        ASSERT_EQ(now.ch, was.ch) << "the shadow keeps the character at " << r << "," << c;
      } else {
        ASSERT_EQ(now, was) << r << "," << c;
      }
    }
  }
  // Clockwise from the upper left corner, in code page 437: double lines across and single lines
  // down.
  EXPECT_EQ(screen.Get(7, 28).ch, 0xD5);
  EXPECT_EQ(screen.Get(7, 29).ch, 0xCD);
  EXPECT_EQ(screen.Get(7, 51).ch, 0xB8);
  EXPECT_EQ(screen.Get(8, 51).ch, 0xB3);
  EXPECT_EQ(screen.Get(16, 51).ch, 0xBE);
  EXPECT_EQ(screen.Get(16, 40).ch, 0xCD);
  EXPECT_EQ(screen.Get(16, 28).ch, 0xD4);
  EXPECT_EQ(screen.Get(8, 28).ch, 0xB3);
  EXPECT_EQ(screen.Get(12, 40).ch, ' ') << "filled with the ninth character";
}

TEST_F(ScreenFnTest, EightCharacterFrameLeavesTheInside) {
  Pattern();
  Screen before = screen;
  BOX(ui, 2, 2, 6, 10, std::string_view("12345678"), 0x1E);
  // The frame text runs clockwise from the upper left: 1 corner, 2 top, 3 corner, 4 right, 5
  // corner, 6 bottom, 7 corner, 8 left. Without a ninth character the inside keeps its characters
  // and its attributes.
  EXPECT_EQ(screen.RowText(2).substr(2, 9), "122222223");
  EXPECT_EQ(screen.Get(4, 2).ch, '8');
  EXPECT_EQ(screen.Get(4, 10).ch, '4');
  EXPECT_EQ(screen.RowText(6).substr(2, 9), "766666665");
  for (int r = 3; r <= 5; ++r) {
    for (int c = 3; c <= 9; ++c) ASSERT_EQ(screen.Get(r, c), before.Get(r, c)) << r << "," << c;
  }
}

TEST_F(ScreenFnTest, NinthCharacterFillsAndMoreAreIgnored) {
  BOX(ui, 0, 0, 3, 4, std::string_view("12345678.XYZ"), 0x70);
  // Left side, three filled cells, right side, and one blank cell outside the box.
  EXPECT_EQ(screen.RowText(1).substr(0, 6), "8...4 ");
  EXPECT_EQ(screen.Get(2, 2).attr, 0x70);
}

TEST_F(ScreenFnTest, DefaultFrameAndStandardColour) {
  Pattern();
  ui.color.Set("N/BG");
  BOX(ui, 10, 10, 12, 13);
  EXPECT_EQ(screen.RowText(10).substr(10, 4), "\xDA\xC4\xC4\xBF");
  EXPECT_EQ(screen.RowText(11).substr(10, 4), "\xB3  \xB3");
  EXPECT_EQ(screen.RowText(12).substr(10, 4), "\xC0\xC4\xC4\xD9");
  // Black on cyan is 0 + 3 * 16 = 0x30, so with no attribute given the box takes the current
  // standard colour.
  EXPECT_EQ(screen.Get(11, 11).attr, 0x30);
}

TEST_F(ScreenFnTest, EmptyFrameAndNegativeAttributeTakeTheDefaults) {
  // An empty frame and -1 mean "not given", so a caller can skip these arguments and still pass
  // later ones.
  BOX(ui, 1, 1, 3, 3, std::string_view(""), -1);
  EXPECT_EQ(screen.RowText(1).substr(1, 3), "\xDA\xC4\xBF");
  EXPECT_EQ(screen.Get(2, 2).attr, 0x07);
}

TEST_F(ScreenFnTest, SixArgumentsDrawNoShadow) {
  Pattern();
  Screen before = screen;
  BOX(ui, 7, 28, 16, 51, kFrameDoubleAcross, 95);
  for (int r = 8; r <= 17; ++r) EXPECT_EQ(screen.Get(r, 52), before.Get(r, 52));
  for (int c = 29; c <= 52; ++c) EXPECT_EQ(screen.Get(17, c), before.Get(17, c));
}

TEST_F(ScreenFnTest, SevenArgumentsDrawNoShadow) {
  Pattern();
  Screen before = screen;
  // The shadow code alone is not enough: without a shadow attribute nothing is drawn.
  BOX(ui, 7, 28, 16, 51, kFrameDoubleAcross, 95, 3);
  EXPECT_EQ(screen.Get(10, 52), before.Get(10, 52));
}

TEST_F(ScreenFnTest, ShadowCodePlus256BlanksTheCells) {
  Pattern();
  // Adding 256 to the code writes blanks into the shadow instead of keeping the characters under
  // it.
  BOX(ui, 7, 28, 16, 51, kFrameDoubleAcross, 95, 3 + 256, 8);
  EXPECT_EQ(screen.Get(10, 52), (Cell{' ', 8}));
  EXPECT_EQ(screen.Get(17, 29), (Cell{' ', 8}));
  EXPECT_EQ(screen.Get(17, 28).ch, 'A' + (17 + 28) % 26) << "not a shadow cell";
}

struct ShadowCase {
  const char* name;
  int code;
  std::vector<std::pair<int, int>> cells;  // (row, col) of the shadow
};

// Cells of a rectangle, inclusive.
std::vector<std::pair<int, int>> Rect(int r0, int c0, int r1, int c1) {
  std::vector<std::pair<int, int>> v;
  for (int r = r0; r <= r1; ++r)
    for (int c = c0; c <= c1; ++c) v.push_back({r, c});
  return v;
}

// Cells that lie in both parts appear twice in the result; the test puts the list into a set, so
// this does no harm.
std::vector<std::pair<int, int>> Join(std::vector<std::pair<int, int>> a,
                                      const std::vector<std::pair<int, int>>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

class ShadowTest : public ScreenFnTest, public testing::WithParamInterface<ShadowCase> {};

// A box at rows 10 to 14, columns 20 to 30.
TEST_P(ShadowTest, CellsOfTheCode) {
  const ShadowCase& c = GetParam();
  BOX(ui, 10, 20, 14, 30, kFrameSingle, 0x1F, c.code, 0x08);
  std::set<std::pair<int, int>> want(c.cells.begin(), c.cells.end());
  for (int r = 0; r < Screen::kRows; ++r) {
    for (int col = 0; col < Screen::kCols; ++col) {
      bool in_box = r >= 10 && r <= 14 && col >= 20 && col <= 30;
      if (in_box) continue;
      // The screen starts with attribute 0x07 throughout, so cells outside both box and shadow
      // must still have it.
      ASSERT_EQ(screen.Get(r, col).attr, want.count({r, col}) ? 0x08 : 0x07) << r << "," << col;
    }
  }
}

// The codes lie like the keys of a number pad around the box: 1 lower left, 9 upper right, 5 in
// the middle with no shadow. Corner codes give two strips shifted by one cell, while 2, 4, 6 and 8
// give one strip as long as its side. 512 + 3 = 515 acts as 3, as only its low byte chooses the
// place.
INSTANTIATE_TEST_SUITE_P(
    Codes, ShadowTest,
    testing::Values(ShadowCase{"LowerLeft", 1, Join(Rect(11, 19, 15, 19), Rect(15, 19, 15, 29))},
                    ShadowCase{"Below", 2, Rect(15, 20, 15, 30)},
                    ShadowCase{"LowerRight", 3, Join(Rect(11, 31, 15, 31), Rect(15, 21, 15, 31))},
                    ShadowCase{"Left", 4, Rect(10, 19, 14, 19)}, ShadowCase{"None5", 5, {}},
                    ShadowCase{"Right", 6, Rect(10, 31, 14, 31)},
                    ShadowCase{"UpperLeft", 7, Join(Rect(9, 19, 13, 19), Rect(9, 19, 9, 29))},
                    ShadowCase{"Above", 8, Rect(9, 20, 9, 30)},
                    ShadowCase{"UpperRight", 9, Join(Rect(9, 21, 9, 31), Rect(9, 31, 13, 31))},
                    ShadowCase{"None0", 0, {}},
                    ShadowCase{"LowByteOnly", 512 + 3,
                               Join(Rect(11, 31, 15, 31), Rect(15, 21, 15, 31))}),
    [](const testing::TestParamInfo<ShadowCase>& i) { return std::string(i.param.name); });

TEST_F(ScreenFnTest, ShadowAtTheEdgeIsHarmless) {
  // The shadow of this box would fall on row 25 and column 80, and that of the next on row -1 and
  // column -1, all off the screen. The corners must come through undamaged.
  BOX(ui, 20, 70, 24, 79, kFrameDouble, 0x4E, 3, 8);
  BOX(ui, 0, 0, 3, 5, kFrameDouble, 0x4E, 7, 8);
  EXPECT_EQ(screen.Get(24, 79).ch, 0xBC);
  EXPECT_EQ(screen.Get(0, 0).ch, 0xC9);
}

TEST_F(ScreenFnTest, BottomNotBelowTopIsTop) {
  // A bottom of 3 above the top of 5 is raised to 5, which leaves a box of one row where "76665"
  // replaces "12223".
  BOX(ui, 5, 10, 3, 14, std::string_view("12345678"), 0x70);
  EXPECT_EQ(screen.RowText(5).substr(10, 5), "76665") << "the bottom row is drawn over the top";
  EXPECT_EQ(screen.RowText(4).substr(10, 5), "     ");
  EXPECT_EQ(screen.RowText(3).substr(10, 5), "     ");
}

TEST_F(ScreenFnTest, RightNotRightOfLeftIsLeft) {
  BOX(ui, 2, 10, 5, 4, std::string_view("12345678"), 0x70);
  // The box is one column wide, and the right side wins over the left: 3, 4 and 5 show instead of
  // 1, 8 and 7.
  EXPECT_EQ(screen.Get(2, 10).ch, '3');
  EXPECT_EQ(screen.Get(3, 10).ch, '4');
  EXPECT_EQ(screen.Get(5, 10).ch, '5');
  EXPECT_EQ(screen.Get(3, 9).ch, ' ');
  EXPECT_EQ(screen.Get(3, 11).ch, ' ');
}

TEST_F(ScreenFnTest, ShortFrameDrawsBlanksForMissingCharacters) {
  Pattern();
  Cell inside = screen.Get(3, 3);
  // Two characters give a corner and the top; the other six frame positions are blanks. There is
  // no ninth character, so the inside is kept.
  BOX(ui, 2, 2, 4, 4, std::string_view("ab"), 0x70);
  EXPECT_EQ(screen.RowText(2).substr(2, 3), "ab ");
  EXPECT_EQ(screen.RowText(4).substr(2, 3), "   ");
  EXPECT_EQ(screen.Get(3, 3), inside);
}

TEST_F(ScreenFnTest, FarOffCoordinatesDrawOnlyWhatIsOnScreen) {
  // The edges are far outside, so the whole screen is inside the box and even cell (0,0) shows the
  // fill. Drawing has to be limited to the screen, as the full area has some four million million
  // cells.
  BOX(ui, -1000000, -1000000, 1000000, 1000000, kFrameSingle, 0x1F, 3, 8);
  EXPECT_EQ(screen.Get(12, 40), (Cell{' ', 0x1F}));
  EXPECT_EQ(screen.Get(0, 0), (Cell{' ', 0x1F}));
}

TEST_F(ScreenFnTest, BoxLeavesCursorAndColourAlone) {
  screen.SetCursor(3, 3);
  ui.color.Set("GR+/R");
  BOX(ui, 7, 28, 16, 51, kFrameDoubleAcross, 95, 3, 8);
  EXPECT_EQ(screen.cursor_row(), 3);
  EXPECT_EQ(screen.cursor_col(), 3);
  // Yellow on red: 14 + 4 * 16 = 0x4E, the colour set before the box was drawn.
  EXPECT_EQ(ui.color.current().standard(), 0x4E);
}

TEST_F(ScreenFnTest, FullSaveIs4000BytesAndRoundTrips) {
  Pattern();
  std::string image = SAVESCREEN(ui, 0, 0, 24, 79);
  // 25 rows of 80 columns with two bytes each.
  ASSERT_EQ(image.size(), 4000u);
  EXPECT_EQ(image, SAVESCREEN(ui));
  EXPECT_EQ(image[0], 'A');
  EXPECT_EQ(static_cast<uint8_t>(image[1]), 0);
  EXPECT_EQ(image[2], 'B') << "character, attribute, next cell";
  Screen before = screen;
  // Wipes both characters and attributes, so a match afterwards can only come from the image.
  screen.Clear(0x70);
  RESTSCREEN(ui, image);
  EXPECT_EQ(screen.cells(), before.cells());
}

TEST_F(ScreenFnTest, AreaRoundTripIncludingAttributes) {
  Pattern();
  Screen before = screen;
  // One row and one column more than the box drawn below, because its shadow reaches row 19 and
  // column 62. Saving only the box would leave the shadow behind.
  std::string image = SAVESCREEN(ui, 8, 20, 19, 62);
  EXPECT_EQ(image.size(), static_cast<size_t>(2 * 12 * 43));
  BOX(ui, 8, 20, 18, 61, kFrameDouble, 78, 3, 8);
  RESTSCREEN(ui, 8, 20, 19, 62, image);
  EXPECT_EQ(screen.cells(), before.cells());
}

struct AreaCase {
  const char* name;
  int top, left, bottom, right;
  size_t size;
};

class SaveAreaTest : public ScreenFnTest, public testing::WithParamInterface<AreaCase> {};

TEST_P(SaveAreaTest, Size) {
  const AreaCase& c = GetParam();
  EXPECT_EQ(SAVESCREEN(ui, c.top, c.left, c.bottom, c.right).size(), c.size);
}

INSTANTIATE_TEST_SUITE_P(
    Areas, SaveAreaTest,
    testing::Values(AreaCase{"OneCell", 5, 5, 5, 5, 2}, AreaCase{"Row", 0, 0, 0, 79, 160},
                    AreaCase{"BottomAboveTop", 10, 0, 9, 79, 0},
                    AreaCase{"RightLeftOfLeft", 0, 10, 24, 9, 0},
                    AreaCase{"PastTheEdgeIsClamped", 20, 70, 99, 199, 2 * 5 * 10},
                    AreaCase{"NegativeIsZero", -3, -3, 1, 1, 2 * 2 * 2}),
    [](const testing::TestParamInfo<AreaCase>& i) { return std::string(i.param.name); });

TEST_F(ScreenFnTest, ShortImageRestoresWhatItHolds) {
  Pattern();
  Screen before = screen;
  // Three whole cells and half of a fourth for a 2 x 3 area.
  std::string image = std::string("x\x1Fy\x1Fz\x1F") + "w";
  // Cells are filled row by row. The seven bytes cover the first row, and the lone "w" has no
  // attribute, so cell (5,4) is not written at all.
  RESTSCREEN(ui, 4, 4, 5, 6, image);
  EXPECT_EQ(screen.Get(4, 4), (Cell{'x', 0x1F}));
  EXPECT_EQ(screen.Get(4, 6), (Cell{'z', 0x1F}));
  EXPECT_EQ(screen.Get(5, 4), before.Get(5, 4));
  EXPECT_EQ(screen.Get(5, 6), before.Get(5, 6));
}

TEST_F(ScreenFnTest, EmptyImageAndInvertedAreaRestoreNothing) {
  Pattern();
  Screen before = screen;
  RESTSCREEN(ui, std::string_view());
  // The bottom lies above the top, so the area has no cells and the 100 bytes go nowhere.
  RESTSCREEN(ui, 5, 5, 4, 10, std::string(100, 'q'));
  EXPECT_EQ(screen.cells(), before.cells());
}

TEST_F(ScreenFnTest, LongerImageFillsTheAreaOnly) {
  // The literal is split because "\x01b" would be read as one hex escape. The area has two cells,
  // so the third pair is left over.
  RESTSCREEN(ui, 0, 0, 0, 1,
             std::string("a\x01"
                         "b\x02"
                         "c\x03",
                         6));
  EXPECT_EQ(screen.Get(0, 0), (Cell{'a', 1}));
  EXPECT_EQ(screen.Get(0, 1), (Cell{'b', 2}));
  EXPECT_EQ(screen.Get(0, 2), (Cell{' ', 7}));
}

TEST_F(ScreenFnTest, MonTypeIsTheDisplayType) {
  EXPECT_EQ(MONTYPE(ui), 8);
  ui.display_type = 7;
  EXPECT_EQ(MONTYPE(ui), 7);
}

TEST_F(ScreenFnTest, NextKeyPeeksWithoutTaking) {
  EXPECT_EQ(NEXTKEY(ui), 0);
  keyboard.Push('q');
  EXPECT_EQ(NEXTKEY(ui), 'q');
  EXPECT_EQ(NEXTKEY(ui), 'q');
  // Only this call takes the key out of the queue; after it NEXTKEY reports 0 again, its answer
  // for no key.
  EXPECT_EQ(keyboard.InkeyNow(), 'q');
  EXPECT_EQ(NEXTKEY(ui), 0);
}

// The duration is given in timer ticks, about 18 to the second; the last four numbers are the
// expected plan.
struct ToneCase {
  const char* name;
  double freq, duration;
  int frequency, divisor, ticks;
  int64_t pause_ms;
};

class ToneTest : public testing::TestWithParam<ToneCase> {};

TEST_P(ToneTest, Plan) {
  const ToneCase& c = GetParam();
  TonePlan p = PlanTone(c.freq, c.duration);
  EXPECT_EQ(p.frequency, c.frequency);
  EXPECT_EQ(p.divisor, c.divisor);
  EXPECT_EQ(p.ticks, c.ticks);
  EXPECT_EQ(p.pause_ms, c.pause_ms);
}

// Fractions are cut off and at least one tick is kept: 3.9 gives 3, while 0.3, 0 and -4 give 1.
// Frequencies lose their fraction too and are raised to 20 at least. The pause is rounded for the
// whole tone and not per tick, so 18 ticks give 989 ms and not 18 * 55 = 990.
INSTANTIATE_TEST_SUITE_P(
    Tones, ToneTest,
    testing::Values(ToneCase{"FractionIsOneTick", 1000, 0.3, 1000, 1188, 1, 55},
                    ToneCase{"ZeroIsOneTick", 1000, 0, 1000, 1188, 1, 55},
                    ToneCase{"NegativeIsOneTick", 1000, -4, 1000, 1188, 1, 55},
                    ToneCase{"WholeTicks", 440, 3.9, 440, 2701, 3, 165},
                    ToneCase{"EighteenTicksIsAboutOneSecond", 440, 18, 440, 2701, 18, 989},
                    ToneCase{"LowRaisedTo20", 5, 1, 20, 59434, 1, 55},
                    ToneCase{"Exactly20", 20, 1, 20, 59434, 1, 55},
                    ToneCase{"Above20", 21, 1, 21, 56604, 1, 55},
                    ToneCase{"FractionalFrequency", 440.9, 1, 440, 2701, 1, 55}),
    [](const testing::TestParamInfo<ToneCase>& i) { return std::string(i.param.name); });

TEST_F(ScreenFnTest, ToneRingsAndPausesOneTick) {
  TONE(ui, 1000, 0.3);
  EXPECT_EQ(bells, 1);
  EXPECT_EQ(clock.slept, 55);
}

TEST_F(ScreenFnTest, QuietToneKeepsItsPause) {
  ui.quiet = true;
  // Quiet silences the bell only. The pause of two ticks stays, so the program keeps its timing.
  TONE(ui, 1000, 2);
  EXPECT_EQ(bells, 0);
  EXPECT_EQ(clock.slept, 110);
}

TEST_F(ScreenFnTest, HeadlessToneKeepsNoPause) {
  // The reverse of quiet: the bell is still called, but nothing is slept.
  ui.headless = true;
  TONE(ui, 1000, 2);
  EXPECT_EQ(bells, 1);
  EXPECT_EQ(clock.slept, 0);
}

// The text of the box drawn last, as an unattended run writes it out: the
// titles on its borders, its lines without the frame, in UTF-8; once, and
// only while the box is still on the screen.
TEST_F(ScreenFnTest, BoxTextIsTakenOnceWhileTheBoxShows) {
  EXPECT_TRUE(TakeBoxText(ui).empty()) << "no box drawn yet";
  BOX(ui, 8, 20, 12, 50, kFrameDouble, 78, 3, 8);
  // Written on the top border, where it takes the place of frame characters and so counts as a
  // title.
  SPRINT(ui, 8, 22, "[ Note ]");
  SPRINT(ui, 10, 22, "Caf\x82 \xCD ok");  // "é" and a "═" inside the box are text
  SPRINT(ui, 12, 22, "[ Press a key... ]");
  // Rows 9 and 11 are blank inside the frame and give no lines. The bytes 0x82 and 0xCD are turned
  // from code page 437 into UTF-8.
  EXPECT_EQ(TakeBoxText(ui),
            (std::vector<std::string>{"[ Note ]", "Café ═ ok", "[ Press a key... ]"}));
  EXPECT_TRUE(TakeBoxText(ui).empty()) << "a box is told once";

  // The saved area still shows the first box and its shadow. Restoring it brings that box back to
  // the screen, but its text has already been taken and must not be given again.
  const std::string under = SAVESCREEN(ui, 8, 20, 13, 51);
  BOX(ui, 8, 20, 12, 50, kFrameSingle, 112);
  SPRINT(ui, 10, 22, "gone");
  RESTSCREEN(ui, 8, 20, 13, 51, under);
  EXPECT_TRUE(TakeBoxText(ui).empty()) << "a box given back to what was under it";
}

}  // namespace
}  // namespace twin
