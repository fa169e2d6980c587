/*
 * Writes characters and attribute bytes into the cells of a Screen and copies rectangles of cells
 * out to a string and back. Coordinates off the grid are dealt with by testing single cells, by
 * cutting the range of a loop or by clamping corners; DrawText alone leaves that to the Screen.
 * Nothing is kept between calls. SaveArea and RestoreArea share one clamping step and one cell
 * order, which lets an image go back where it came from.
 */
#include "platform/ui/draw.h"

#include <algorithm>

namespace twin {
namespace {

// Loops over rows or columns stay within one cell of the screen on either
// side, so that far-off coordinates cost nothing; the cells they skip would
// not be drawn anyway.
int LowRow(int64_t r) { return static_cast<int>(std::max<int64_t>(r, -1)); }
int HighRow(int64_t r) { return static_cast<int>(std::min<int64_t>(r, Screen::kRows)); }
int LowCol(int64_t c) { return static_cast<int>(std::max<int64_t>(c, -1)); }
int HighCol(int64_t c) { return static_cast<int>(std::min<int64_t>(c, Screen::kCols)); }

// Tests the 64-bit coordinates before narrowing them to int, so a far-off value cannot wrap round
// onto the grid. Without blank, the character stays and only its attribute changes.
void ShadowCell(Screen& s, int64_t row, int64_t col, uint8_t attr, bool blank) {
  if (row < 0 || row >= Screen::kRows || col < 0 || col >= Screen::kCols) return;
  Cell& c = s.At(static_cast<int>(row), static_cast<int>(col));
  c.attr = attr;
  if (blank) c.ch = ' ';
}

void ShadowColumn(Screen& s, int64_t col, int64_t from, int64_t to, uint8_t attr, bool blank) {
  for (int r = LowRow(from); r <= HighRow(to); ++r) ShadowCell(s, r, col, attr, blank);
}

void ShadowRow(Screen& s, int64_t row, int64_t from, int64_t to, uint8_t attr, bool blank) {
  for (int c = LowCol(from); c <= HighCol(to); ++c) ShadowCell(s, row, c, attr, blank);
}

void Put(Screen& s, int row, int col, uint8_t ch, uint8_t attr) {
  if (Screen::InRange(row, col)) s.Put(row, col, ch, attr);
}

}  // namespace

void DrawText(Screen& s, int row, int col, std::string_view text, uint8_t attr) {
  s.PutText(row, col, text, attr);
}

// The end of the run is exclusive and is added up in 64 bits, so a huge count cannot overflow.
// With col -3 and count 10 the loop draws columns 0 to 6.
void DrawRun(Screen& s, int row, int col, uint8_t ch, int count, Direction direction,
             uint8_t attr) {
  if (count < 1) return;
  if (direction == Direction::kAcross) {
    if (row < 0 || row >= Screen::kRows) return;
    const int from = std::max(col, 0);
    const int64_t to = std::min<int64_t>(static_cast<int64_t>(col) + count, Screen::kCols);
    for (int c = from; c < to; ++c) s.Put(row, c, ch, attr);
  } else {
    if (col < 0 || col >= Screen::kCols) return;
    const int from = std::max(row, 0);
    const int64_t to = std::min<int64_t>(static_cast<int64_t>(row) + count, Screen::kRows);
    for (int r = from; r < to; ++r) s.Put(r, col, ch, attr);
  }
}

Frame FrameOf(std::string_view frame) {
  Frame f;
  if (frame.empty()) {
    for (size_t i = 0; i < 8; ++i) f.border[i] = static_cast<uint8_t>(kFrameSingle[i]);
    return f;
  }
  for (size_t i = 0; i < 8; ++i)
    f.border[i] = i < frame.size() ? static_cast<uint8_t>(frame[i]) : ' ';
  // fill starts out true, so it has to be switched off here for strings of 8 characters or fewer.
  f.fill = frame.size() >= 9;
  if (f.fill) f.fill_ch = static_cast<uint8_t>(frame[8]);
  return f;
}

void DrawFrame(Screen& s, int top, int left, int bottom, int right, const Frame& frame,
               uint8_t attr) {
  const uint8_t tl = frame.border[0], ts = frame.border[1], tr = frame.border[2];
  const uint8_t rs = frame.border[3], br = frame.border[4], bs = frame.border[5];
  const uint8_t bl = frame.border[6], ls = frame.border[7];
  // An inverted or flat area shrinks to one row or one column, where later writes win: the bottom
  // edge replaces the top one, the right side the left.
  if (bottom <= top) bottom = top;
  if (right <= left) right = left;
  const int col_from = LowCol(static_cast<int64_t>(left) + 1);
  const int col_to = HighCol(static_cast<int64_t>(right) - 1);
  // Top row.
  Put(s, top, left, tl, attr);
  for (int c = col_from; c <= col_to; ++c) Put(s, top, c, ts, attr);
  Put(s, top, right, tr, attr);
  // Sides and inside.
  for (int r = LowRow(static_cast<int64_t>(top) + 1);
       r <= HighRow(static_cast<int64_t>(bottom) - 1); ++r) {
    Put(s, r, left, ls, attr);
    if (frame.fill) {
      for (int c = col_from; c <= col_to; ++c) Put(s, r, c, frame.fill_ch, attr);
    }
    Put(s, r, right, rs, attr);
  }
  // Bottom row.
  Put(s, bottom, left, bl, attr);
  for (int c = col_from; c <= col_to; ++c) Put(s, bottom, c, bs, attr);
  Put(s, bottom, right, br, attr);
}

// The corner codes draw a column and a row that share one cell. For an area from (2,2) to (5,10),
// code 3 covers column 11 in rows 3 to 6 and row 6 in columns 3 to 11.
void DrawShadow(Screen& s, int top, int left, int bottom, int right, int code, uint8_t attr,
                bool blank) {
  // Widened so that the steps of 1 below cannot overflow at the ends of the int range.
  const int64_t t = top, l = left, b = bottom, r = right;
  switch (code) {
    case 1:  // lower left
      ShadowColumn(s, l - 1, t + 1, b + 1, attr, blank);
      ShadowRow(s, b + 1, l - 1, r - 1, attr, blank);
      break;
    case 2:  // below
      ShadowRow(s, b + 1, l, r, attr, blank);
      break;
    case 3:  // lower right
      ShadowColumn(s, r + 1, t + 1, b + 1, attr, blank);
      ShadowRow(s, b + 1, l + 1, r + 1, attr, blank);
      break;
    case 4:  // left
      ShadowColumn(s, l - 1, t, b, attr, blank);
      break;
    case 6:  // right
      ShadowColumn(s, r + 1, t, b, attr, blank);
      break;
    case 7:  // upper left
      ShadowColumn(s, l - 1, t - 1, b - 1, attr, blank);
      ShadowRow(s, t - 1, l - 1, r - 1, attr, blank);
      break;
    case 8:  // above
      ShadowRow(s, t - 1, l, r, attr, blank);
      break;
    case 9:  // upper right
      ShadowRow(s, t - 1, l + 1, r + 1, attr, blank);
      ShadowColumn(s, r + 1, t - 1, b - 1, attr, blank);
      break;
    default:
      break;
  }
}

// The corners are written back even when the result is false. They are compared after clamping, so
// an area wholly past one edge becomes a strip along that edge and counts as valid.
bool ClampArea(int* top, int* left, int* bottom, int* right) {
  *top = std::clamp(*top, 0, Screen::kRows - 1);
  *bottom = std::clamp(*bottom, 0, Screen::kRows - 1);
  *left = std::clamp(*left, 0, Screen::kCols - 1);
  *right = std::clamp(*right, 0, Screen::kCols - 1);
  return *bottom >= *top && *right >= *left;
}

// The image carries no size, so RestoreArea needs the same corners to put the cells back in place.
// Two rows of three columns take 12 bytes, and the second row starts at byte 6.
std::string SaveArea(const Screen& s, int top, int left, int bottom, int right) {
  if (!ClampArea(&top, &left, &bottom, &right)) return std::string();
  std::string image;
  image.reserve(static_cast<size_t>(2 * (bottom - top + 1) * (right - left + 1)));
  for (int r = top; r <= bottom; ++r) {
    for (int c = left; c <= right; ++c) {
      const Cell cell = s.Get(r, c);
      image.push_back(static_cast<char>(cell.ch));
      image.push_back(static_cast<char>(cell.attr));
    }
  }
  return image;
}

void RestoreArea(Screen& s, int top, int left, int bottom, int right, std::string_view image) {
  if (!ClampArea(&top, &left, &bottom, &right)) return;
  size_t pos = 0;
  for (int r = top; r <= bottom; ++r) {
    for (int c = left; c <= right; ++c) {
      // Stops before half a cell: an odd last byte is never used.
      if (pos + 2 > image.size()) return;
      s.Put(r, c, static_cast<uint8_t>(image[pos]), static_cast<uint8_t>(image[pos + 1]));
      pos += 2;
    }
  }
}

}  // namespace twin
