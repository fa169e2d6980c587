// Text written on the grid is clipped at its edges, cell for cell as single
// puts are; the grid's version moves only when a cell is written.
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

}  // namespace
}  // namespace twin
