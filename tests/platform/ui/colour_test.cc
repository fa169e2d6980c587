/*
 * Checks how colour strings such as "W+/RB" become screen attribute bytes and how those bytes turn
 * back into text. ParseColorPair is tested on single pairs, ApplyColorString on comma-separated
 * lists laid over an existing ColorSet, and AttrToColorString on the way back. The last tests
 * drive ColorState, whose Set returns the text of the colours it replaces, so a caller can hand
 * that text to a later Set. An attribute holds the background in the high four bits and the
 * foreground in the low four.
 */
#include "platform/ui/colour.h"

#include <gtest/gtest.h>

#include <string>

namespace twin {
namespace {

// The attr member is compared only when ok is true, so the refused rows carry a 0 that is not
// looked at.
struct PairCase {
  const char* name;
  const char* pair;
  bool ok;
  int attr;
};

class ParseColorPairTest : public testing::TestWithParam<PairCase> {};

TEST_P(ParseColorPairTest, Parses) {
  const PairCase& c = GetParam();
  // No accepted row expects 0xAA, so a parser that reports success without storing a result fails
  // too.
  uint8_t attr = 0xAA;
  EXPECT_EQ(ParseColorPair(c.pair, &attr), c.ok) << c.pair;
  if (c.ok) {
    EXPECT_EQ(attr, c.attr) << c.pair;
  } else {
    EXPECT_EQ(attr, 0xAA) << "a refused pair leaves the attribute alone";
  }
}

// Letters add up by colour bit: B is 1, G is 2, R is 4, so GR and RG are both 6 and W is 7. A plus
// adds 8 and a star adds 0x80, before or after the letters: *+R/N is 0x80 + 8 + 4 = 0x8C. Numbers
// run up to 15, and 0/8 sets the same bit as the star. A side left out counts as black.
INSTANTIATE_TEST_SUITE_P(
    Pairs, ParseColorPairTest,
    testing::Values(
        PairCase{"WhiteOnBlack", "W/N", true, 0x07}, PairCase{"BlackOnWhite", "N/W", true, 0x70},
        PairCase{"PlusBefore", "+W/BR", true, 0x5F}, PairCase{"PlusAfter", "W+/BR", true, 0x5F},
        PairCase{"RBIsMagenta", "W+/RB", true, 0x5F},
        PairCase{"BrightMagentaOnBlack", "BR+/N", true, 0x0D},
        PairCase{"YellowOnRed", "GR+/R", true, 0x4E},
        PairCase{"PlusFirstYellowOnRed", "+GR/R", true, 0x4E},
        PairCase{"RGIsBrown", "RG/B", true, 0x16}, PairCase{"BlackOnCyan", "N/BG", true, 0x30},
        PairCase{"GBIsCyan", "N/GB", true, 0x30}, PairCase{"BrightCyan", "BG+/N", true, 0x0B},
        PairCase{"YellowOnBlue", "GR+/B", true, 0x1E}, PairCase{"LowerCase", "gr+/b", true, 0x1E},
        PairCase{"BlinkAfter", "W*/N", true, 0x87}, PairCase{"BlinkAndBright", "*+R/N", true, 0x8C},
        PairCase{"ForegroundOnly", "W", true, 0x07}, PairCase{"LowerN", "n", true, 0x00},
        PairCase{"EmptyBackground", "W/", true, 0x07},
        PairCase{"EmptyForeground", "/W", true, 0x70}, PairCase{"Numbers", "7/0", true, 0x07},
        PairCase{"NumbersBright", "15/1", true, 0x1F},
        PairCase{"NumberBackgroundHigh", "0/8", true, 0x80},
        PairCase{"Blanks", " W / N ", true, 0x07}, PairCase{"Empty", "", false, 0},
        PairCase{"OnlyBlanks", "   ", false, 0}, PairCase{"UnknownLetter", "Q/N", false, 0},
        PairCase{"NumberTooBig", "16/0", false, 0}, PairCase{"LettersAndDigits", "W1/N", false, 0},
        PairCase{"TwoSlashes", "W/N/B", false, 0}),
    [](const testing::TestParamInfo<PairCase>& i) { return std::string(i.param.name); });

TEST(ApplyColorStringTest, EmptyPairsKeepTheirSlot) {
  ColorSet base;
  // Five distinct values tell the slots apart, so the 3 and 4 found below can only be the old
  // border and background.
  base.attr = {1, 2, 3, 4, 5};
  ColorSet s = ApplyColorString(base, "W/N,N/W,,,W/N");
  EXPECT_EQ(s.attr[kStandard], 0x07);
  EXPECT_EQ(s.attr[kEnhanced], 0x70);
  EXPECT_EQ(s.attr[kBorder], 3);
  EXPECT_EQ(s.attr[kBackground], 4);
  EXPECT_EQ(s.attr[kUnselected], 0x07);
}

TEST(ApplyColorStringTest, ActiveColoursOfTheColourSet) {
  ColorSet s = ApplyColorString(ColorSet{}, "+W/BR,W+/N,,,BR+/N");
  // 0x5F in decimal: background 5 * 16 plus bright white 15.
  EXPECT_EQ(s.standard(), 95) << "the standard colour matches the active box attribute";
  EXPECT_EQ(s.enhanced(), 0x0F);
  EXPECT_EQ(s.unselected(), 0x0D);
}

TEST(ApplyColorStringTest, OnePairChangesOnlyTheStandardColour) {
  ColorSet s = ApplyColorString(ColorSet{}, "N/W");
  EXPECT_EQ(s.standard(), 0x70);
  EXPECT_EQ(s.enhanced(), ColorSet{}.enhanced());
}

TEST(ApplyColorStringTest, InvalidPairKeepsSlotAndExtraPairsAreIgnored) {
  // ZZ is refused but still uses up the first slot, so GR+/R lands in enhanced. W/R is the sixth
  // pair and has no slot, which leaves unselected with the fifth pair's 0x70.
  ColorSet s = ApplyColorString(ColorSet{}, "ZZ,GR+/R,N,N,N/W,W/R");
  EXPECT_EQ(s.standard(), 0x07);
  EXPECT_EQ(s.enhanced(), 0x4E);
  EXPECT_EQ(s.unselected(), 0x70);
}

TEST(StandardAttrTest, FirstPairOrDefault) {
  EXPECT_EQ(StandardAttr("GR+/R,N/W"), 0x4E);
  // An empty first pair gives the default; the search does not move on to N/W, which would be
  // 0x70.
  EXPECT_EQ(StandardAttr(",N/W"), 0x07);
  EXPECT_EQ(StandardAttr(""), 0x07);
  EXPECT_EQ(StandardAttr("7/0"), 0x07);
}

struct AttrTextCase {
  const char* name;
  int attr;
  const char* text;
};

class AttrToColorStringTest : public testing::TestWithParam<AttrTextCase> {};

TEST_P(AttrToColorStringTest, RoundTrips) {
  const AttrTextCase& c = GetParam();
  EXPECT_EQ(AttrToColorString(static_cast<uint8_t>(c.attr)), c.text);
  uint8_t back = 0;
  ASSERT_TRUE(ParseColorPair(c.text, &back));
  EXPECT_EQ(back, c.attr);
}

INSTANTIATE_TEST_SUITE_P(
    Attrs, AttrToColorStringTest,
    testing::Values(AttrTextCase{"Plain", 0x07, "W/N"}, AttrTextCase{"Black", 0x00, "N/N"},
                    AttrTextCase{"Active", 0x5F, "W+/RB"}, AttrTextCase{"Message", 0x4E, "GR+/R"},
                    AttrTextCase{"Info", 0x30, "N/BG"}, AttrTextCase{"Blink", 0x8C, "R+*/N"},
                    AttrTextCase{"Cyan", 0x13, "BG/B"}),
    [](const testing::TestParamInfo<AttrTextCase>& i) { return std::string(i.param.name); });

TEST(ColorStateTest, SetReturnsPreviousTextAndRestores) {
  ColorState state;
  std::string first = state.Set("+W/BR,W+/N,,,BR+/N");
  // The starting text has a bare N for border and background, while the text after a Set spells
  // them N/N.
  EXPECT_EQ(first, "W/N,N/W,N,N,N/W");
  EXPECT_EQ(state.current().standard(), 0x5F);
  std::string active = state.Set("N/W");
  EXPECT_EQ(active, "W+/RB,W+/N,N/N,N/N,RB+/N");
  EXPECT_EQ(state.current().standard(), 0x70);
  EXPECT_EQ(state.current().enhanced(), 0x0F) << "pairs not given stay as they were";
  // The saved text names five full pairs, so no slot is skipped and the N/W set in between is
  // undone.
  state.Set(active);
  EXPECT_EQ(state.current().standard(), 0x5F);
  EXPECT_EQ(state.current().enhanced(), 0x0F);
  EXPECT_EQ(state.current().unselected(), 0x0D);
}

TEST(ColorStateTest, TextIsTheFiveColoursInFull) {
  ColorState state;
  state.Set("+W/BR,W+/N,,,BR+/N");
  EXPECT_EQ(state.text(), "W+/RB,W+/N,N/N,N/N,RB+/N");
}

TEST(ColorStateTest, EmptyStringRestoresDefaults) {
  ColorState state;
  // Standard, border, background and unselected leave their defaults here, so a slot that is not
  // reset shows in the comparison of the whole array.
  state.Set("GR+/R,N/W,W,W,W");
  state.Set("");
  EXPECT_EQ(state.current().attr, ColorSet{}.attr);
}

}  // namespace
}  // namespace twin
