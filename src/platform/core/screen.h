// The virtual text screen: 25 rows of 80 cells, each a code page 437
// character byte and an attribute byte (background * 16 + foreground, bit 7
// blink). Every drawing routine writes this grid; a renderer shows it.
//
// Writes outside the grid land in a dummy cell, so a box shadow at the edge
// of the screen is harmless.
#ifndef TWIN_PLATFORM_CORE_SCREEN_H_
#define TWIN_PLATFORM_CORE_SCREEN_H_

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/core/cp437.h"

namespace twin {

struct Cell {
  uint8_t ch = ' ';
  uint8_t attr = 0x07;
  bool operator==(const Cell&) const = default;
};

enum class CursorShape : uint8_t { kUnderline, kHalfBlock, kFullBlock };

class Screen {
 public:
  static constexpr int kRows = 25;
  static constexpr int kCols = 80;

  Screen() { Clear(0x07); }

  static bool InRange(int row, int col) {
    return row >= 0 && row < kRows && col >= 0 && col < kCols;
  }

  Cell& At(int row, int col) {
    if (!InRange(row, col)) {
      dummy_ = Cell{};
      return dummy_;
    }
    ++version_;
    return cells_[row * kCols + col];
  }
  Cell Get(int row, int col) const {
    return InRange(row, col) ? cells_[row * kCols + col] : Cell{};
  }

  void Put(int row, int col, uint8_t ch, uint8_t attr) {
    Cell& c = At(row, col);
    c.ch = ch;
    c.attr = attr;
  }
  // Writes text from (row, col) rightwards, clipped at the edges (as Put
  // would one cell at a time, without looking at each cell's position).
  void PutText(int row, int col, std::string_view text, uint8_t attr) {
    if (row < 0 || row >= kRows) return;
    const int64_t first = col < 0 ? -static_cast<int64_t>(col) : 0;
    const int64_t end = std::min<int64_t>(static_cast<int64_t>(text.size()), int64_t{kCols} - col);
    if (first >= end) return;
    Cell* out = &cells_[static_cast<size_t>(row * kCols + col + first)];
    for (int64_t i = first; i < end; ++i, ++out) {
      out->ch = static_cast<uint8_t>(text[static_cast<size_t>(i)]);
      out->attr = attr;
    }
    ++version_;
  }
  void Clear(uint8_t attr) {
    for (Cell& c : cells_) c = Cell{' ', attr};
    ++version_;
  }

  // The row's characters, for tests and screen dumps.
  std::string RowText(int row) const {
    std::string s;
    for (int c = 0; c < kCols; ++c) s.push_back(static_cast<char>(Get(row, c).ch));
    return s;
  }

  // The whole grid as a person sees it: 25 lines of 80 characters in UTF-8,
  // each followed by "\n" (the form of the headless screen files).
  std::string ScreenText() const {
    std::string s;
    for (int r = 0; r < kRows; ++r) {
      for (int c = 0; c < kCols; ++c) AppendUtf8(&s, Cp437Glyph(Get(r, c).ch));
      s.push_back('\n');
    }
    return s;
  }
  // The attributes of the grid: 25 lines of 160 upper-case hex digits, two
  // for each cell, each line followed by "\n".
  std::string AttrText() const {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string s;
    for (int r = 0; r < kRows; ++r) {
      for (int c = 0; c < kCols; ++c) {
        const uint8_t a = Get(r, c).attr;
        s.push_back(kHex[a >> 4]);
        s.push_back(kHex[a & 0x0F]);
      }
      s.push_back('\n');
    }
    return s;
  }

  const std::array<Cell, kRows * kCols>& cells() const { return cells_; }

  // Cursor: position, visibility and shape as the program set them.
  int cursor_row() const { return cursor_row_; }
  int cursor_col() const { return cursor_col_; }
  void SetCursor(int row, int col) {
    cursor_row_ = row;
    cursor_col_ = col;
    ++version_;
  }
  bool cursor_visible() const { return cursor_visible_; }
  void SetCursorVisible(bool v) {
    cursor_visible_ = v;
    ++version_;
  }
  CursorShape cursor_shape() const { return cursor_shape_; }
  void SetCursorShape(CursorShape s) {
    cursor_shape_ = s;
    ++version_;
  }

  // Grows with every change, so a renderer can tell whether to look.
  uint64_t version() const { return version_; }

 private:
  std::array<Cell, kRows * kCols> cells_{};
  Cell dummy_{};
  int cursor_row_ = 0;
  int cursor_col_ = 0;
  bool cursor_visible_ = true;
  CursorShape cursor_shape_ = CursorShape::kUnderline;
  uint64_t version_ = 0;
};

}  // namespace twin

#endif  // TWIN_PLATFORM_CORE_SCREEN_H_
