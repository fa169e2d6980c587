/*
 * Writes text, runs, scrolls and colour changes straight into the cells of the Ui's screen, and
 * keeps the switches, cursor shapes and clock that go with them. Colour arguments pass through
 * KitAttr, which remembers parsed pairs in the Ui. CLOCK sets up the state that ClockTick later
 * reads, and both draw through DrawClock, which writes only when the text differs from what it
 * last showed. TakeBoxText reads a drawn box back from the cells and clears its fresh flag, so a
 * second call returns nothing until that flag is set again.
 */
#include "platform/ui/kit.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "platform/core/cp437.h"
#include "platform/core/trim.h"
#include "platform/ui/draw.h"

namespace twin {
namespace {

// An argument in lower case; blanks around it do not count.
std::string Lower(std::string_view s) {
  std::string out;
  for (char c : TrimBlanks(s))
    out.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  return out;
}

// The standard shape is tested first, so when normal_shape is the half block, a half-block cursor
// is reported as "std", not "half".
const char* ShapeName(const Ui& ui, CursorShape shape) {
  if (shape == ui.normal_shape) return "std";
  if (shape == CursorShape::kHalfBlock) return "half";
  if (shape == CursorShape::kFullBlock) return "full";
  return "std";
}

std::optional<CursorShape> ShapeFromName(const Ui& ui, const std::string& name) {
  if (name == "half") return CursorShape::kHalfBlock;
  if (name == "full") return CursorShape::kFullBlock;
  if (name == "std") return ui.normal_shape;
  return std::nullopt;
}

// One row of a box from column left to right as UTF-8, with the frame's
// characters given in `frame` (a border row) or the two side cells (a row
// inside) left out, trimmed of blanks.
std::string BoxRowText(const Screen& s, int row, int left, int right, const uint8_t* frame) {
  std::string text;
  for (int c = left; c <= right; ++c) {
    uint8_t ch = s.Get(row, c).ch;
    const bool side = c == left || c == right;
    // In a border row only the frame's own characters become blanks, so a title set into the
    // border survives. Inside rows lose just the two side cells, whatever they hold.
    if (frame != nullptr ? (ch == frame[0] || ch == frame[1] || ch == frame[2]) : side) ch = ' ';
    AppendUtf8(&text, Cp437Glyph(ch));
  }
  const size_t b = text.find_first_not_of(' ');
  if (b == std::string::npos) return std::string();
  return text.substr(b, text.find_last_not_of(' ') - b + 1);
}

void Pause(Ui& ui, double ms) {
  // Written as !(ms > 0) so that a NaN returns here too, along with zero and negative times.
  if (ui.headless || ui.clock == nullptr || !(ms > 0)) return;
  // The cap of 3600000 ms, one hour, comes before rounding, so even an infinite duration fits the
  // integer; 2.6 becomes 3.
  ui.clock->SleepMs(static_cast<int64_t>(std::llround(std::min(ms, 3600000.0))));
}

}  // namespace

std::vector<std::string> TakeBoxText(Ui& ui) {
  DrawnBox& box = ui.last_box;
  std::vector<std::string> lines;
  if (!box.fresh || ui.screen == nullptr) return lines;
  // Cleared before the checks below, so a box that turns out to be overdrawn is not tried again on
  // the next call.
  box.fresh = false;
  int top = box.top, left = box.left, bottom = box.bottom, right = box.right;
  if (!ClampArea(&top, &left, &bottom, &right)) return lines;
  const Screen& s = *ui.screen;
  // A box given back to what was under it no longer waits for anything.
  const Cell tl = s.Get(top, left), br = s.Get(bottom, right);
  // Two opposite corners stand for the whole box: the top left must show the first character of
  // the top frame and the bottom right the third of the bottom frame, both still in the box's
  // attribute.
  if (tl.ch != box.top_frame[0] || tl.attr != box.attr || br.ch != box.bottom_frame[2] ||
      br.attr != box.attr)
    return lines;
  for (int r = top; r <= bottom; ++r) {
    const uint8_t* frame = r == top ? box.top_frame : r == bottom ? box.bottom_frame : nullptr;
    std::string text = BoxRowText(s, r, left, right, frame);
    if (!text.empty()) lines.push_back(std::move(text));
  }
  return lines;
}

uint8_t KitAttr(const Ui& ui, std::optional<std::string_view> color) {
  uint8_t standard = ui.color.current().standard();
  if (!color) return standard;
  // Only the first pair decides the standard colour; an empty or invalid
  // one keeps the current standard colour.
  std::string_view first = color->substr(0, color->find(','));
  // The memo keeps the parse result, not the final attribute, so a pair that failed to parse
  // follows later changes of the standard colour.
  for (const Ui::ColorMemo& m : ui.color_memo) {
    if (!m.text.empty() && m.text == first) return m.ok ? m.attr : standard;
  }
  Ui::ColorMemo& m = ui.color_memo[ui.color_memo_next];
  ui.color_memo_next = (ui.color_memo_next + 1) % ui.color_memo.size();
  m.text.assign(first);
  m.ok = ParseColorPair(first, &m.attr);
  if (first.empty()) m.text.clear();  // nothing to remember for an empty pair
  return m.ok ? m.attr : standard;
}

void SPRINT(Ui& ui, int row, int col, std::string_view text,
            std::optional<std::string_view> color) {
  DrawText(*ui.screen, row, col, text, KitAttr(ui, color));
}

void HREPLICATE(Ui& ui, int row, int col, std::string_view ch, int count,
                std::optional<std::string_view> color) {
  if (ch.empty()) return;
  DrawRun(*ui.screen, row, col, static_cast<uint8_t>(ch[0]), count, Direction::kAcross,
          KitAttr(ui, color));
}

void VREPLICATE(Ui& ui, int row, int col, std::string_view ch, int count,
                std::optional<std::string_view> color) {
  if (ch.empty()) return;
  DrawRun(*ui.screen, row, col, static_cast<uint8_t>(ch[0]), count, Direction::kDown,
          KitAttr(ui, color));
}

void VSCROLL(Ui& ui, int top, int left, int bottom, int right, int lines,
             std::string_view direction, std::optional<std::string_view> color) {
  // Clamping comes before the height is taken, so lines is compared with the visible rows: rows 20
  // to 30 become 20 to 24, and 5 lines then clear the region.
  if (!ClampArea(&top, &left, &bottom, &right)) return;
  uint8_t attr = KitAttr(ui, color);
  Screen& s = *ui.screen;
  int height = bottom - top + 1;
  if (lines <= 0 || lines >= height) {
    for (int r = top; r <= bottom; ++r)
      for (int c = left; c <= right; ++c) s.Put(r, c, ' ', attr);
    return;
  }
  bool down = Lower(direction) == "d";
  if (down) {
    // Copying starts at the bottom so that each row is read before it is overwritten. For rows 5
    // to 10 and 2 lines, row 10 takes row 8, down to row 7 taking row 5, and rows 5 and 6 are
    // blanked.
    for (int r = bottom; r >= top + lines; --r)
      for (int c = left; c <= right; ++c) s.At(r, c) = s.Get(r - lines, c);
    for (int r = top; r < top + lines; ++r)
      for (int c = left; c <= right; ++c) s.Put(r, c, ' ', attr);
  } else {
    // Upwards the copy must run from the top for the same reason: row 5 takes row 7, row 8 takes
    // row 10, and rows 9 and 10 are blanked.
    for (int r = top; r <= bottom - lines; ++r)
      for (int c = left; c <= right; ++c) s.At(r, c) = s.Get(r + lines, c);
    for (int r = bottom - lines + 1; r <= bottom; ++r)
      for (int c = left; c <= right; ++c) s.Put(r, c, ' ', attr);
  }
}

void NEWCOLOR(Ui& ui, int top, int left, int bottom, int right,
              std::optional<std::string_view> color) {
  if (!ClampArea(&top, &left, &bottom, &right)) return;
  uint8_t attr = KitAttr(ui, color);
  for (int r = top; r <= bottom; ++r)
    for (int c = left; c <= right; ++c) ui.screen->At(r, c).attr = attr;
}

std::string FLIPCOLOR(std::string_view color) {
  std::string out;
  size_t start = 0;
  for (;;) {
    size_t comma = color.find(',', start);
    std::string_view pair = color.substr(
        start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
    uint8_t attr;
    if (ParseColorPair(pair, &attr)) {
      int fg = attr & 0x07;
      int bg = (attr >> 4) & 0x07;
      // Mask 0x88 holds the bright and blink bits in place while the two three-bit colours trade
      // places: 0x1E has foreground 6 and background 1 and becomes 0x69.
      out += AttrToColorString(static_cast<uint8_t>((attr & 0x88) | (fg << 4) | bg));
    } else {
      out += pair;
    }
    if (comma == std::string_view::npos) break;
    out += ',';
    start = comma + 1;
  }
  return out;
}

std::string CURSOR(Ui& ui, std::string_view arg, std::string_view shape) {
  Screen& s = *ui.screen;
  std::string before = s.cursor_visible() ? ShapeName(ui, s.cursor_shape()) : "off";
  std::string a = Lower(arg);
  if (a == "off") {
    s.SetCursorVisible(false);
  } else if (a == "insert") {
    if (auto sh = ShapeFromName(ui, Lower(shape))) ui.insert_shape = *sh;
  } else if (auto sh = ShapeFromName(ui, a)) {
    s.SetCursorShape(*sh);
    s.SetCursorVisible(true);
  }
  return before;
}

std::string ClockText(const LocalTime& t, bool twelve_hour, bool seconds) {
  int hour = t.hour;
  const char* suffix = "";
  if (twelve_hour) {
    // The suffix must be chosen before the hour is reduced: 0 gives "am" and then 12, 12 gives
    // "pm" and stays 12, and 15 gives "pm" and 3.
    suffix = hour < 12 ? "am" : "pm";
    hour %= 12;
    if (hour == 0) hour = 12;
  }
  char buf[32];
  if (seconds) {
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d%s", hour, t.minute, t.second, suffix);
  } else {
    std::snprintf(buf, sizeof buf, "%02d:%02d%s", hour, t.minute, suffix);
  }
  return buf;
}

namespace {

void DrawClock(Ui& ui) {
  ScreenClock& sc = ui.screen_clock;
  std::string text = ClockText(ui.clock->Now(), sc.twelve_hour, sc.seconds);
  if (text == sc.shown) return;
  sc.shown = text;
  ui.screen->PutText(sc.row, sc.col, text, sc.attr);
}

}  // namespace

void CLOCK(Ui& ui, std::string_view what, std::string_view option1, std::string_view option2) {
  ScreenClock& sc = ui.screen_clock;
  std::string w = Lower(what);
  if (w == "off") {
    sc.on = false;
    return;
  }
  if (w != "on") return;
  sc.on = true;
  sc.row = ui.screen->cursor_row();
  sc.col = ui.screen->cursor_col();
  sc.attr = ui.color.current().standard();
  sc.twelve_hour = false;
  sc.seconds = false;
  for (std::string_view o : {option1, option2}) {
    std::string opt = Lower(o);
    if (opt == "12 hour") sc.twelve_hour = true;
    if (opt == "seconds") sc.seconds = true;
  }
  // Forgetting the last text forces a draw, even when the clock is restarted within the same
  // minute at another position.
  sc.shown.clear();
  sc.checked_ms = ui.clock ? ui.clock->NowMs() : 0;
  if (ui.clock) DrawClock(ui);
}

void ClockTick(Ui& ui) {
  ScreenClock& sc = ui.screen_clock;
  if (!sc.on || ui.clock == nullptr) return;
  int64_t now = ui.clock->NowMs();
  // With a last look at 1000, a call at 1049 returns and one at 1050 goes on. A negative
  // checked_ms lets the next call through at once.
  if (sc.checked_ms >= 0 && now - sc.checked_ms < 50) return;
  sc.checked_ms = now;
  DrawClock(ui);
}

int DOSARGS(const Ui& ui) {
  // Element 0 is the program's path and is not counted; the test for an empty list keeps the
  // result from being -1.
  return ui.dos_args.empty() ? 0 : static_cast<int>(ui.dos_args.size()) - 1;
}

std::string DOSARGS(const Ui& ui, int n) {
  if (n < 0 || static_cast<size_t>(n) >= ui.dos_args.size()) return std::string();
  return ui.dos_args[static_cast<size_t>(n)];
}

bool UNRESET(Ui& ui, std::string_view what) {
  bool before = ui.unreset;
  std::string w = Lower(what);
  if (w == "on") ui.unreset = true;
  if (w == "off") ui.unreset = false;
  return before;
}

void SOUND(Ui& ui, double /*freq*/, double duration_ms, bool /*background*/) {
  // A quiet run only loses the bell; the pause still follows.
  if (!ui.quiet && ui.bell) ui.bell();
  Pause(ui, duration_ms);
}

// MenuTo reads this switch when an arrow key runs past either end of the menu.
bool SETWRAP(Ui& ui, std::optional<bool> on) {
  bool before = ui.wrap;
  if (on) ui.wrap = *on;
  return before;
}

bool SETEXCLU(Ui& ui, std::optional<bool> on) {
  bool before = ui.exclusive_default;
  if (on) ui.exclusive_default = *on;
  return before;
}

bool SETSCORE(Ui& ui, std::optional<bool> on) {
  bool before = ui.scoreboard;
  if (on) ui.scoreboard = *on;
  return before;
}

void BAILOUT(Ui& /*ui*/) {}

}  // namespace twin
