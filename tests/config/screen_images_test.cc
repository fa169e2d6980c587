/*
 * Checks the two designed screens and the byte image that a screen is turned into. The statistics
 * screen is compared in both directions with a table of positions kept here: a position needs a
 * slot with blank cells and a label, and a slot needs an entry in the table, so a change to one
 * list has to be made in the other too. Further tests cover overlaps, the frame, and the
 * background's banner and free area. The image tests turn screens into bytes and back, and check
 * the exact size and the byte a memo must not contain.
 */
#include "config/screen_images.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace twin {
namespace {

// Where the check run writes onto the statistics screen: row, column and
// the most cells the value takes there.
struct Position {
  // Becomes the last part of the test's name, so it has to be unique in the table and consist of
  // letters and digits.
  const char* name;
  int row;
  int col;
  int width;
};

const Position kPositions[] = {
    {"FileAndPath", 2, 13, 66},  {"FieldList", 3, 13, 66},   {"StartTime", 6, 13, 11},
    {"Clock", 7, 13, 10},        {"Elapsed", 8, 13, 8},      {"PrintReport", 10, 13, 3},
    {"IgnoreSpaces", 10, 33, 3}, {"Graphics", 11, 13, 3},    {"IgnoreCase", 11, 33, 3},
    {"ReportToFile", 12, 13, 3}, {"ReportName", 13, 13, 12}, {"MarkExact", 14, 13, 5},
    {"FilterStatus", 14, 27, 9}, {"OrigRec", 5, 54, 10},     {"DupeRec", 7, 54, 10},
    {"Hits", 5, 69, 6},          {"RecordCount", 9, 54, 10}, {"Done", 10, 54, 10},
    {"ToDo", 11, 54, 10},        {"TotalChecks", 11, 69, 6}, {"ExactCount", 15, 55, 9},
    {"ExactPct", 15, 67, 9},     {"ProbCount", 16, 55, 9},   {"ProbPct", 16, 67, 9},
    {"PossCount", 17, 55, 9},    {"PossPct", 17, 67, 9},     {"TotalCount", 19, 55, 9},
    {"TotalPct", 19, 67, 9},     {"Release", 23, 3, 6},      {"ProgressBar", 23, 15, 51},
};

// The result points into the list that StatScreenSlots() gives, so that list has to outlive the
// call. A position without a slot gives null.
const StatSlot* SlotAt(int row, int col) {
  for (const StatSlot& s : StatScreenSlots()) {
    if (s.row == row && s.col == col) return &s;
  }
  return nullptr;
}

// A length that reaches past the end of the row is cut there, but a col beyond the row's length
// makes substr throw.
std::string TextAt(const Screen& s, int row, int col, size_t n) {
  return s.RowText(row).substr(static_cast<size_t>(col), n);
}

class StatPositionTest : public testing::TestWithParam<Position> {
 protected:
  Screen screen_ = DesignStatScreen();
};

TEST_P(StatPositionTest, ValueCellsAreBlankAndLabelledBeside) {
  const Position& p = GetParam();
  const StatSlot* slot = SlotAt(p.row, p.col);
  // This has to be an ASSERT: the lines below dereference slot, and a null would crash the run
  // instead of failing this one case.
  ASSERT_NE(slot, nullptr) << "no slot at " << p.row << "," << p.col;
  // A slot may be wider than its value but not narrower, or the value would spill over cells
  // outside its slot.
  EXPECT_GE(slot->width, p.width);
  // The cells where the value goes are blanks (up to the frame's column 79).
  for (int c = p.col; c < p.col + slot->width && c < 79; ++c) {
    EXPECT_EQ(screen_.Get(p.row, c).ch, ' ') << "cell " << p.row << "," << c;
  }
  // The label stands in the image where the slot says.
  ASSERT_FALSE(slot->label.empty());
  EXPECT_EQ(TextAt(screen_, slot->label_row, slot->label_col, slot->label.size()), slot->label);
  // Beside: on the same row ending just before the value (or a unit just
  // after it), or directly above it as a column heading.
  int label_end = slot->label_col + static_cast<int>(slot->label.size());  // one past
  if (slot->label_row == p.row && slot->label_col > p.col) {
    // A unit after the value ("%").
    EXPECT_GE(slot->label_col, p.col + slot->width);
    // For a slot of 9 cells at column 67, the unit may stand in column 76 or 77.
    EXPECT_LE(slot->label_col, p.col + slot->width + 1);
  } else if (slot->label_row == p.row) {
    // For a value in column 13 label_end may be 10, 11 or 12, which leaves three, two or one
    // blanks between the two.
    EXPECT_LE(label_end, p.col - 1) << "a blank between label and value";
    EXPECT_GE(label_end, p.col - 3) << "label close to its value";
  } else {
    EXPECT_LT(slot->label_row, p.row);
    EXPECT_GE(slot->label_row, p.row - 2);
    // With the check on label_end below, this demands that the two column ranges share a cell:
    // over a value 9 wide at column 55, the heading starts before column 64 and reaches at least
    // column 55.
    EXPECT_LT(slot->label_col, p.col + slot->width) << "heading over the value's columns";
    EXPECT_GT(label_end, p.col);
  }
}

INSTANTIATE_TEST_SUITE_P(AllPositions, StatPositionTest, testing::ValuesIn(kPositions),
                         [](const testing::TestParamInfo<Position>& i) { return i.param.name; });

TEST(StatScreenTest, EverySlotIsAPositionTheCheckRunWrites) {
  for (const StatSlot& s : StatScreenSlots()) {
    bool found = false;
    for (const Position& p : kPositions) found |= (p.row == s.row && p.col == s.col);
    EXPECT_TRUE(found) << s.what;
  }
}

TEST(StatScreenTest, SlotsAndLabelsDoNotOverlap) {
  // One entry for each cell, holding the name of whoever claimed it; an empty string means the
  // cell is free.
  std::vector<std::vector<std::string>> owner(Screen::kRows, std::vector<std::string>(80));
  auto claim = [&](int row, int col, int width, const std::string& who) {
    for (int c = col; c < col + width && c < 80; ++c) {
      std::string& o = owner[static_cast<size_t>(row)][static_cast<size_t>(c)];
      // Claiming a cell again under the same name is allowed, which lets several values share one
      // heading. The prefixes "value " and "label " keep a value from passing as a label of the
      // same text.
      EXPECT_TRUE(o.empty() || o == who) << who << " overlaps " << o << " at " << row << "," << c;
      o = who;
    }
  };
  for (const StatSlot& s : StatScreenSlots()) {
    // Cuts the claim after column 78, since column 79 belongs to the frame.
    claim(s.row, s.col, std::min(s.width, 79 - s.col), "value " + std::string(s.what));
  }
  for (const StatSlot& s : StatScreenSlots()) {
    // Column headings are shared by the values below them.
    claim(s.label_row, s.label_col, static_cast<int>(s.label.size()),
          "label " + std::string(s.label));
  }
}

TEST(StatScreenTest, FrameSurroundsTheScreen) {
  Screen s = DesignStatScreen();
  EXPECT_EQ(s.Get(0, 0).ch, 0xC9);
  EXPECT_EQ(s.Get(0, 79).ch, 0xBB);
  EXPECT_EQ(s.Get(24, 0).ch, 0xC8);
  EXPECT_EQ(s.Get(24, 79).ch, 0xBC);
  EXPECT_NE(s.RowText(0).find("[ TWIN Db MatchFinder - Check Statistics ]"), std::string::npos);
}

TEST(BackgroundTest, BannerNamesTheProgramAndRelease) {
  Screen s = DesignBackgroundScreen("TWIN Db MatchFinder", "Release 6.00");
  EXPECT_NE(s.RowText(1).find("TWIN Db MatchFinder"), std::string::npos);
  EXPECT_NE(s.RowText(2).find("Release 6.00"), std::string::npos);
}

TEST(BackgroundTest, MenuBoxAndItsShadowFallOnPlainCells) {
  Screen s = DesignBackgroundScreen("TWIN Db MatchFinder", "Release 6.00");
  // Box (7,28)-(16,51) and a shadow of up to two cells to its lower right.
  for (int r = 7; r <= 18; ++r) {
    // The ranges are the box plus two: rows to 16 + 2 = 18, columns to 51 + 2 = 53. Only
    // characters are compared, not attributes.
    for (int c = 28; c <= 53; ++c) EXPECT_EQ(s.Get(r, c).ch, ' ') << r << "," << c;
  }
}

TEST(BackgroundTest, OverlongBannerTextsAreCutInsideTheFrame) {
  // 200 characters exceed the 80 columns of a row, so an uncut text would run over the frame in
  // column 79.
  Screen s = DesignBackgroundScreen(std::string(200, 'A'), std::string(200, 'B'));
  EXPECT_EQ(s.Get(1, 79).ch, 0xBA);
  EXPECT_EQ(s.Get(2, 79).ch, 0xBA);
  EXPECT_EQ(s.Get(1, 0).ch, 0xBA);
}

TEST(ImageTest, ImagesAreWholeScreensWithoutTheMemoEndByte) {
  for (const Screen& s :
       {DesignBackgroundScreen("TWIN Db MatchFinder", "Release 6.00"), DesignStatScreen()}) {
    std::string image = ScreenToImage(s);
    EXPECT_EQ(image.size(), kScreenImageBytes);
    EXPECT_TRUE(ImageFitsMemo(image));
    EXPECT_EQ(image.find('\x1A'), std::string::npos);
  }
}

TEST(ImageTest, ImageHoldsCharacterThenAttributeRowByRow) {
  Screen s;
  s.Put(0, 0, 'A', 0x1F);
  s.Put(0, 1, 'B', 0x4E);
  s.Put(24, 79, 'Z', 0x70);
  std::string image = ScreenToImage(s);
  // The literal is split because a hex escape takes in every hex digit that follows: written as
  // one piece, the B would become part of \x1F.
  EXPECT_EQ(image.substr(0, 4),
            "A\x1F"
            "B\x4E");
  // A cell takes two bytes, so row 24, column 79 starts at 2 * (24 * 80 + 79) = 3998, the last
  // pair of the 4000.
  EXPECT_EQ(image.substr(3998, 2), "Z\x70");
  Screen back;
  ASSERT_TRUE(ImageToScreen(image, &back));
  EXPECT_EQ(back.cells(), s.cells());
}

TEST(ImageTest, WrongSizedImageIsRefusedAndLeavesTheScreen) {
  Screen s;
  s.Put(3, 3, 'Q', 0x12);
  // One byte too few and one too many: the size has to match exactly.
  EXPECT_FALSE(ImageToScreen(std::string(3999, ' '), &s));
  EXPECT_FALSE(ImageToScreen(std::string(4001, ' '), &s));
  EXPECT_EQ(s.Get(3, 3).ch, 'Q');
}

TEST(ImageTest, MemoEndByteIsDetected) {
  std::string image(kScreenImageBytes, ' ');
  EXPECT_TRUE(ImageFitsMemo(image));
  // An odd offset is an attribute byte, here that of cell 500 (row 6, column 20), so the search
  // has to cover attributes as well as characters.
  image[1001] = 0x1A;
  EXPECT_FALSE(ImageFitsMemo(image));
}

}  // namespace
}  // namespace twin
