#include "util/screen_fn.h"

#include <algorithm>
#include <cmath>

namespace twin {
namespace {

// Loops over rows or columns stay within one cell of the screen on either
// side, so that far-off coordinates cost nothing; the cells they skip would
// not be drawn anyway.
int LowRow(int64_t r) { return static_cast<int>(std::max<int64_t>(r, -1)); }
int HighRow(int64_t r) { return static_cast<int>(std::min<int64_t>(r, Screen::kRows)); }
int LowCol(int64_t c) { return static_cast<int>(std::max<int64_t>(c, -1)); }
int HighCol(int64_t c) { return static_cast<int>(std::min<int64_t>(c, Screen::kCols)); }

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

void DrawShadow(Screen& s, int64_t top, int64_t left, int64_t bottom, int64_t right, int code,
                uint8_t attr, bool blank) {
  switch (code) {
    case 1:  // lower left
      ShadowColumn(s, left - 1, top + 1, bottom + 1, attr, blank);
      ShadowRow(s, bottom + 1, left - 1, right - 1, attr, blank);
      break;
    case 2:  // below
      ShadowRow(s, bottom + 1, left, right, attr, blank);
      break;
    case 3:  // lower right
      ShadowColumn(s, right + 1, top + 1, bottom + 1, attr, blank);
      ShadowRow(s, bottom + 1, left + 1, right + 1, attr, blank);
      break;
    case 4:  // left
      ShadowColumn(s, left - 1, top, bottom, attr, blank);
      break;
    case 6:  // right
      ShadowColumn(s, right + 1, top, bottom, attr, blank);
      break;
    case 7:  // upper left
      ShadowColumn(s, left - 1, top - 1, bottom - 1, attr, blank);
      ShadowRow(s, top - 1, left - 1, right - 1, attr, blank);
      break;
    case 8:  // above
      ShadowRow(s, top - 1, left, right, attr, blank);
      break;
    case 9:  // upper right
      ShadowRow(s, top - 1, left + 1, right + 1, attr, blank);
      ShadowColumn(s, right + 1, top - 1, bottom - 1, attr, blank);
      break;
    default:
      break;
  }
}

void Put(Screen& s, int row, int col, uint8_t ch, uint8_t attr) {
  if (Screen::InRange(row, col)) s.Put(row, col, ch, attr);
}

// The area of SAVESCREEN and RESTSCREEN with its corners brought onto the
// screen; false when it is inverted.
bool ImageArea(int* top, int* left, int* bottom, int* right) {
  *top = std::clamp(*top, 0, Screen::kRows - 1);
  *bottom = std::clamp(*bottom, 0, Screen::kRows - 1);
  *left = std::clamp(*left, 0, Screen::kCols - 1);
  *right = std::clamp(*right, 0, Screen::kCols - 1);
  return *bottom >= *top && *right >= *left;
}

}  // namespace

void BOX(Ui& ui, int top, int left, int bottom, int right, std::optional<std::string_view> frame,
         std::optional<int> attribute, std::optional<int> shadow_code,
         std::optional<int> shadow_attribute) {
  Screen& s = *ui.screen;
  const uint8_t attr = attribute && *attribute >= 0 ? static_cast<uint8_t>(*attribute & 0xFF)
                                                    : ui.color.current().standard();

  // Eight border characters and, when filling, the fill character.
  uint8_t border[8];
  bool fill = true;
  uint8_t fill_ch = ' ';
  if (!frame || frame->empty()) {
    for (int i = 0; i < 8; ++i) border[i] = static_cast<uint8_t>(kFrameSingle[i]);
  } else {
    for (size_t i = 0; i < 8; ++i)
      border[i] = i < frame->size() ? static_cast<uint8_t>((*frame)[i]) : ' ';
    fill = frame->size() >= 9;
    if (fill) fill_ch = static_cast<uint8_t>((*frame)[8]);
  }
  const uint8_t tl = border[0], ts = border[1], tr = border[2], rs = border[3];
  const uint8_t br = border[4], bs = border[5], bl = border[6], ls = border[7];

  if (bottom <= top) bottom = top;
  if (right <= left) right = left;

  if (shadow_code && shadow_attribute) {
    DrawShadow(s, top, left, bottom, right, *shadow_code & 0xFF,
               static_cast<uint8_t>(*shadow_attribute & 0xFF), (*shadow_code & 0x100) != 0);
  }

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
    if (fill) {
      for (int c = col_from; c <= col_to; ++c) Put(s, r, c, fill_ch, attr);
    }
    Put(s, r, right, rs, attr);
  }
  // Bottom row.
  Put(s, bottom, left, bl, attr);
  for (int c = col_from; c <= col_to; ++c) Put(s, bottom, c, bs, attr);
  Put(s, bottom, right, br, attr);
  ui.last_box = DrawnBox{true, top, left, bottom, right, {tl, ts, tr}, {bl, bs, br}, attr};
}

std::string SAVESCREEN(const Ui& ui, int top, int left, int bottom, int right) {
  if (!ImageArea(&top, &left, &bottom, &right)) return std::string();
  std::string image;
  image.reserve(static_cast<size_t>(2 * (bottom - top + 1) * (right - left + 1)));
  for (int r = top; r <= bottom; ++r) {
    for (int c = left; c <= right; ++c) {
      Cell cell = ui.screen->Get(r, c);
      image.push_back(static_cast<char>(cell.ch));
      image.push_back(static_cast<char>(cell.attr));
    }
  }
  return image;
}

std::string SAVESCREEN(const Ui& ui) {
  return SAVESCREEN(ui, 0, 0, Screen::kRows - 1, Screen::kCols - 1);
}

void RESTSCREEN(Ui& ui, int top, int left, int bottom, int right, std::string_view image) {
  if (!ImageArea(&top, &left, &bottom, &right)) return;
  size_t pos = 0;
  for (int r = top; r <= bottom; ++r) {
    for (int c = left; c <= right; ++c) {
      if (pos + 2 > image.size()) return;
      ui.screen->Put(r, c, static_cast<uint8_t>(image[pos]), static_cast<uint8_t>(image[pos + 1]));
      pos += 2;
    }
  }
}

void RESTSCREEN(Ui& ui, std::string_view image) {
  RESTSCREEN(ui, 0, 0, Screen::kRows - 1, Screen::kCols - 1, image);
}

int MONTYPE(const Ui& ui) { return ui.display_type; }

int NEXTKEY(Ui& ui) { return ui.keyboard->NextKey(); }

TonePlan PlanTone(double frequency, double duration_ticks) {
  TonePlan plan;
  double f = std::isfinite(frequency) ? std::trunc(frequency) : 20;
  plan.frequency = f <= 20 ? 20 : static_cast<int>(std::min(f, 1e9));
  plan.divisor = 1188685 / plan.frequency;
  double d = std::isfinite(duration_ticks) ? std::trunc(duration_ticks) : 1;
  // A tone is at most an hour long; longer durations are taken as that.
  plan.ticks = d < 1 ? 1 : static_cast<int>(std::min(d, 65520.0));
  plan.pause_ms = std::llround(plan.ticks * 1000.0 / 18.2);
  return plan;
}

void TONE(Ui& ui, double frequency, double duration_ticks) {
  TonePlan plan = PlanTone(frequency, duration_ticks);
  if (!ui.quiet && ui.bell) ui.bell();
  if (!ui.headless && ui.clock != nullptr) ui.clock->SleepMs(plan.pause_ms);
}

}  // namespace twin
