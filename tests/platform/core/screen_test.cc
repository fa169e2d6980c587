// Text written on the grid is clipped at its edges, cell for cell as single
// puts are; the grid's version moves only when a cell is written; the grid
// reads back as UTF-8 text and hex attributes.
#include "platform/core/screen.h"

#include <gtest/gtest.h>

#include <string>

namespace twin {
namespace {

struct ClipCase {
  const char* name;
  int row, col;
  std::string text;
};

class PutTextTest : public testing::TestWithParam<ClipCase> {};

TEST_P(PutTextTest, EqualsOnePutACell) {
  const ClipCase& c = GetParam();
  Screen by_text, by_cell;
  const std::string& text = c.text;
  const uint64_t before = by_text.version();
  by_text.PutText(c.row, c.col, text, 0x1E);
  for (size_t i = 0; i < text.size(); ++i)
    by_cell.Put(c.row, c.col + static_cast<int>(i), static_cast<uint8_t>(text[i]), 0x1E);
  EXPECT_EQ(by_text.cells(), by_cell.cells());
  const bool on_grid = by_text.cells() != Screen().cells();
  EXPECT_EQ(by_text.version() != before, on_grid);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PutTextTest,
    testing::Values(ClipCase{"Inside", 3, 10, "hello"},
                    ClipCase{"PastTheRightEdge", 24, 77, "hello"},
                    ClipCase{"FromLeftOfTheGrid", 0, -3, "hello"},
                    ClipCase{"WholeRowAndMore", 5, -1, std::string(90, 'x')},
                    ClipCase{"RowAbove", -1, 0, "hello"}, ClipCase{"RowBelow", 25, 0, "hello"},
                    ClipCase{"RightOfTheGrid", 2, 80, "hello"}, ClipCase{"Empty", 2, 2, ""}),
    [](const testing::TestParamInfo<ClipCase>& info) { return info.param.name; });

// Every cell is one character of its line: a frame corner, a blank for code
// 0, a control code's glyph and a high letter each come back as the screen
// shows them, and each attribute as two hex digits at the cell's place.
TEST(ScreenText, EachCellAsItsGlyphAndAttribute) {
  Screen s;
  s.Put(0, 0, 0xC9, 0x1F);  // double frame corner
  s.Put(0, 1, 0x00, 0x00);  // code 0 shows a blank
  s.Put(0, 2, 0x01, 0x8E);  // a face, blinking yellow on black
  s.Put(24, 79, 0x81, 0x70);
  const std::string text = s.ScreenText();
  const std::string first = "\u2554 \u263A" + std::string(77, ' ') + "\n";
  EXPECT_EQ(text.substr(0, first.size()), first);
  EXPECT_EQ(text.substr(text.size() - 3), "\u00FC\n");
  size_t lines = 0;
  for (char c : text) lines += c == '\n';
  EXPECT_EQ(lines, 25u);
  const std::string attrs = s.AttrText();
  ASSERT_EQ(attrs.size(), 25u * 161u);
  EXPECT_EQ(attrs.substr(0, 8), "1F008E07");
  EXPECT_EQ(attrs.substr(24 * 161 + 156, 5), "0770\n");
}

}  // namespace
}  // namespace twin
