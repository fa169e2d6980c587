/*
 * Runs one scrolling list and keeps its scroll-bar thumb in step with the highlight. ACPOS hands
 * the lines and a handler to ACHOICE, which calls back into ACFUNC with a status; ACFUNC answers
 * with an achoice code and, for wrapping and the arrow keys, first pushes a substitute key.
 * PickState carries the highlighted line and the thumb row between calls, so it belongs to one
 * list.
 */
#include "dialogs/pick_list.h"

#include <cctype>
#include <string_view>

#include "platform/ui/achoice.h"
#include "platform/ui/kit.h"

namespace twin {
namespace {

constexpr std::string_view kTrack = "\xB2";  // ▓ the scroll-bar track
constexpr std::string_view kThumb = "\xDB";  // █ the thumb
constexpr std::string_view kJumpKeys = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

bool IsJumpKey(int code) {
  // The range test comes before toupper, which is defined only for unsigned char values and EOF.
  if (code <= 0 || code > 255) return false;
  char upper = static_cast<char>(std::toupper(code));
  return code < 128 && kJumpKeys.find(upper) != std::string_view::npos;
}

}  // namespace

int ThumbOffset(int winsize, int count, int current) {
  if (current <= 1 || count <= 0) return 0;
  if (current >= count) return winsize;
  // INT(winsize / (count / current)) in exact arithmetic.
  return static_cast<int>(static_cast<long long>(winsize) * current / count);
}

int ACFUNC(App& app, const PickWindow& window, PickState& state, int status, int current,
           int /*row*/) {
  Keyboard& kb = app.keyboard();
  const int last = kb.LastKey();
  switch (status) {
    case achoice::kIdle: {
      int offset = ThumbOffset(window.winsize(), window.count, current);
      if (offset != state.old_pos) {
        const int col = window.right + 2;
        // old_pos must name the cell that holds the thumb, or covering it with track would leave a
        // stale thumb behind.
        SPRINT(*app.ui, window.top + state.old_pos, col, kTrack, app.session.active_col);
        SPRINT(*app.ui, window.top + offset, col, kThumb, "n");
        state.old_pos = offset;
      }
      return achoice::kContinue;
    }
    case achoice::kHitTop:
      kb.Push(key::kCtrlPgDn);
      return achoice::kContinue;
    case achoice::kHitBottom:
      kb.Push(key::kCtrlPgUp);
      return achoice::kContinue;
    case achoice::kException:
      switch (last) {
        case key::kF10:
        case key::kEsc:
          return achoice::kAbort;
        case key::kLeft:
          kb.Push(key::kUp);
          return achoice::kContinue;
        case key::kRight:
          kb.Push(key::kDown);
          return achoice::kContinue;
        case key::kHome:
          kb.Push(key::kCtrlPgUp);
          return achoice::kContinue;
        case key::kEnd:
          kb.Push(key::kCtrlPgDn);
          return achoice::kContinue;
        case key::kEnter:
          return achoice::kSelect;
        default:
          return IsJumpKey(last) ? achoice::kGoto : achoice::kContinue;
      }
    default:
      return achoice::kContinue;
  }
}

int ACPOS(App& app, int top, int left, int bottom, int right, const std::vector<std::string>& lines,
          PickState& state) {
  PickWindow window{top, left, bottom, right, static_cast<int>(lines.size())};
  if (lines.empty()) {
    // Nothing to pick from: leave at once rather than wait for a key.
    state.element = 0;
    return 0;
  }
  // The handler holds references to the local window, so it must not outlive this call.
  auto handler = [&app, &window, &state](int status, int current, int row) {
    return ACFUNC(app, window, state, status, current, row);
  };
  int chosen =
      ACHOICE(*app.ui, top, left, bottom, right, lines, {}, handler, state.element, state.old_pos);
  state.element = chosen;
  return chosen;
}

}  // namespace twin
