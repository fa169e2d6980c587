/*
 * Draws boxes, rules and list frames on the text screen, saves and restores parts of it, and turns
 * tone arguments into a bell and a pause. The larger drawings start with BOX and then write
 * captions, rules and scroll bar over its frame, so the order of the calls decides which character
 * a cell ends up with. Screen, colours, keyboard and clock are all reached through the Ui passed
 * in.
 */
#include "util/screen_fn.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/ui/kit.h"

namespace twin {

void BOX(Ui& ui, int top, int left, int bottom, int right, std::optional<std::string_view> frame,
         std::optional<int> attribute, std::optional<int> shadow_code,
         std::optional<int> shadow_attribute) {
  Screen& s = *ui.screen;
  const uint8_t attr = attribute && *attribute >= 0 ? static_cast<uint8_t>(*attribute & 0xFF)
                                                    : ui.color.current().standard();
  const Frame f = FrameOf(frame.value_or(std::string_view()));
  // Corners are clamped before anything is drawn, so the shadow, the frame and the record in
  // last_box agree on the same area.
  if (bottom <= top) bottom = top;
  if (right <= left) right = left;
  if (shadow_code && shadow_attribute) {
    // The code splits in two: 259 (0x103) is direction 3 with blanked cells, plain 3 the same
    // direction with only attributes changed.
    DrawShadow(s, top, left, bottom, right, *shadow_code & 0xFF,
               static_cast<uint8_t>(*shadow_attribute & 0xFF), (*shadow_code & 0x100) != 0);
  }
  DrawFrame(s, top, left, bottom, right, f, attr);
  ui.last_box = DrawnBox{true,
                         top,
                         left,
                         bottom,
                         right,
                         {f.border[0], f.border[1], f.border[2]},
                         {f.border[6], f.border[5], f.border[4]},
                         attr};
}

std::string SAVESCREEN(const Ui& ui, int top, int left, int bottom, int right) {
  return SaveArea(*ui.screen, top, left, bottom, right);
}

std::string SAVESCREEN(const Ui& ui) {
  return SAVESCREEN(ui, 0, 0, Screen::kRows - 1, Screen::kCols - 1);
}

void RESTSCREEN(Ui& ui, int top, int left, int bottom, int right, std::string_view image) {
  RestoreArea(*ui.screen, top, left, bottom, right, image);
}

void RESTSCREEN(Ui& ui, std::string_view image) {
  RESTSCREEN(ui, 0, 0, Screen::kRows - 1, Screen::kCols - 1, image);
}

void InstructionBox(Ui& ui, int top, int left, int right,
                    std::initializer_list<std::string_view> lines, int box_attr,
                    std::string_view color) {
  // Three lines at top 5 give bottom 9, with the text in rows 6 to 8. The lines are not cut to the
  // box, so right must leave room for the longest.
  const int bottom = top + static_cast<int>(lines.size()) + 1;
  BOX(ui, top, left, bottom, right, kFrameSingle, box_attr, 3, 8);
  const uint8_t attr = KitAttr(ui, color);
  DrawText(*ui.screen, top, left + 2, "[ Instructions ]", attr);
  int row = top + 1;
  for (std::string_view line : lines) DrawText(*ui.screen, row++, left + 2, line, attr);
}

namespace {

void Rule(Screen& s, int row, int left, int right, uint8_t attr) {
  DrawText(s, row, left, glyph::kTeeRight, attr);
  DrawRun(s, row, left + 1, glyph::kLine[0], right - left - 1, Direction::kAcross, attr);
  DrawText(s, row, right, glyph::kTeeLeft, attr);
}

// A single rule across a list frame, crossing the scroll bar's line.
void ListRule(Screen& s, int row, int left, int right, int bar, uint8_t attr) {
  Rule(s, row, left, right, attr);
  // Drawn after the rule, which would otherwise overwrite the crossing.
  DrawText(s, row, bar, glyph::kCross, attr);
}

}  // namespace

void BoxRule(Ui& ui, int row, int left, int right, std::string_view color) {
  Rule(*ui.screen, row, left, right, KitAttr(ui, color));
}

void ListFrame(Ui& ui, int top, int left, int bottom, int right, std::string_view title,
               int box_attr, std::string_view color) {
  Screen& s = *ui.screen;
  BOX(ui, top, left, bottom, right, kFrameDouble, box_attr, 3, 8);
  const uint8_t attr = KitAttr(ui, color);
  const int bar = right - 2;
  DrawText(s, top, bar, glyph::kTeeDown, attr);
  // The title is cut or padded to end just before the bar: left 10 and right 50 put the bar at 48
  // and give 36 characters, columns 12 to 47. The max matters in a narrow box, where a negative
  // width would become a huge size_t.
  std::string head(title.substr(0, static_cast<size_t>(std::max(bar - left - 2, 0))));
  head.resize(static_cast<size_t>(std::max(bar - left - 2, 0)), ' ');
  DrawText(s, top + 1, left + 2, head + std::string(glyph::kBar) + std::string(glyph::kArrowUp),
           attr);
  ListRule(s, top + 2, left, right, bar, attr);
  // With top 2 and bottom 20 the rules are in rows 4 and 18, and the track fills the 13 rows 5 to
  // 17.
  const int track = bottom - top - 5;
  DrawRun(s, top + 3, bar, glyph::kBar[0], track, Direction::kDown, attr);
  DrawRun(s, top + 3, bar + 1, glyph::kTrack[0], track, Direction::kDown, attr);
  DrawText(s, top + 3, bar + 1, glyph::kThumb, KitAttr(ui, "n"));
  ListRule(s, bottom - 2, left, right, bar, attr);
  DrawText(s, bottom - 1, bar, std::string(glyph::kBar) + std::string(glyph::kArrowDown), attr);
  DrawText(s, bottom, bar, glyph::kTeeUp, attr);
}

int MONTYPE(const Ui& ui) { return ui.display_type; }

int NEXTKEY(Ui& ui) { return ui.keyboard->NextKey(); }

// 440.9 hertz for 9.7 ticks gives frequency 440, divisor 2701, 9 ticks and 495 ms. NaN and
// infinity are replaced before the casts, which are undefined for them; an infinite duration thus
// becomes 1 tick, not the hour's limit. The floor of 20 also keeps the division away from zero.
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

// Only the pause of the plan is used here. Bell and pause are independent: a quiet run still
// waits.
void TONE(Ui& ui, double frequency, double duration_ticks) {
  TonePlan plan = PlanTone(frequency, duration_ticks);
  if (!ui.quiet && ui.bell) ui.bell();
  if (!ui.headless && ui.clock != nullptr) ui.clock->SleepMs(plan.pause_ms);
}

}  // namespace twin
