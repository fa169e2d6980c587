/*
 * Shows the help text of the guide on top of the stack in a centred window and runs its own key
 * loop until Esc. The fitted lines are worked out first, because the size, the place and the
 * scroll range of the box all follow from them. The covered area and the cursor state are saved
 * before the first drawing and put back after the loop.
 */
#include "dialogs/help.h"

#include <algorithm>
#include <string>

#include "platform/ui/kit.h"
#include "util/screen_fn.h"
#include "util/string_fn.h"

namespace twin {
namespace {

constexpr int kShadowLowerRight = 3;
constexpr int kShadowAttr = 8;
// The widest text line the window holds: the box, its margins and its
// shadow stay inside the 80 columns.
constexpr int kWidest = 72;

}  // namespace

void HELP(App& app) {
  Ui& ui = *app.ui;
  if (ui.guides.empty()) return;
  const ScreenGuide& shown = *ui.guides.back();
  if (shown.help.empty()) return;

  std::vector<std::string> lines;
  // The 10 is the length of "[ Help: " and " ]" around the title, so a box with short lines is
  // still wide enough for its heading.
  int longest = static_cast<int>(shown.title.size()) + 10;
  for (const std::string& l : shown.help) {
    lines.push_back(FitWidth(l, kWidest));
    longest = std::max(longest, static_cast<int>(lines.back().size()));
  }
  const int count = static_cast<int>(lines.size());
  const int visible = std::min(count, kHelpLines);
  const bool scrolls = count > visible;
  // The 4 is a frame and a blank on each side. Lines of 72 give width 76, left 1 and right 76,
  // which leaves column 77 for the shadow.
  const int width = std::min(longest, kWidest) + 4;
  const int height = visible + 4;  // frame, blank, the lines, blank, frame
  const int top = std::max(1, (Screen::kRows - 1 - height) / 2);
  const int left = (Screen::kCols - 1 - width) / 2;
  const int bottom = top + height - 1, right = left + width - 1;

  ScreenGuide window;
  window.title = shown.title;
  window.hot_keys = false;
  if (scrolls) window.keys.push_back({"\x18\x19 PgUp PgDn", "Scroll"});
  window.keys.push_back({"Esc", "Close"});

  const bool cursor_shown = ui.screen->cursor_visible();
  ui.screen->SetCursorVisible(false);
  const std::string saved = SAVESCREEN(ui, top, left, bottom + 1, right + 1);
  {
    GuideScope guide(ui, window);
    const Session& s = app.session;
    BOX(ui, top, left, bottom, right, kFrameDouble, s.info_box, kShadowLowerRight, kShadowAttr);
    SPRINT(ui, top, left + 2, "[ Help: " + shown.title + " ]", s.info_col);
    int first = 0;
    Keyboard& kb = *ui.keyboard;
    for (;;) {
      for (int i = 0; i < visible; ++i) {
        std::string l = lines[static_cast<size_t>(first + i)];
        // Padding to the full inner width wipes what a longer line left on this row before the
        // scroll.
        l.resize(static_cast<size_t>(width - 4), ' ');
        SPRINT(ui, top + 2 + i, left + 2, l, s.info_col);
      }
      if (scrolls) {
        // Where the window stands in the text, on its bottom border.
        const std::string mark = "[ " + std::to_string(first + 1) + "-" +
                                 std::to_string(first + visible) + " of " + std::to_string(count) +
                                 " ]";
        // The border is redrawn first because the mark changes length: "[ 1-18 of 40 ]" is one
        // character shorter than "[ 10-27 of 40 ]" and would leave its left end behind.
        HREPLICATE(ui, bottom, left + 1, glyph::kDoubleLine, width - 2, s.info_col);
        SPRINT(ui, bottom, right - 1 - static_cast<int>(mark.size()), mark, s.info_col);
      }
      const int k = kb.Inkey(0);
      // With 40 lines and 18 visible this is 22. It is 0 when everything fits, so the scroll keys
      // then change nothing.
      const int last_first = count - visible;
      if (k == key::kEsc) break;
      if (k == key::kUp) first = std::max(0, first - 1);
      if (k == key::kDown) first = std::min(last_first, first + 1);
      if (k == key::kPgUp) first = std::max(0, first - visible);
      if (k == key::kPgDn) first = std::min(last_first, first + visible);
      if (k == key::kHome) first = 0;
      if (k == key::kEnd) first = last_first;
    }
  }
  RESTSCREEN(ui, top, left, bottom + 1, right + 1, saved);
  ui.screen->SetCursorVisible(cursor_shown);
}

}  // namespace twin
