#include "dialogs/pick_list.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <string_view>

#include "platform/ui/achoice.h"
#include "platform/ui/kit.h"
#include "util/screen_fn.h"
#include "util/string_fn.h"

namespace twin {
namespace {

constexpr std::string_view kJumpKeys = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

bool IsJumpKey(int code) {
  // The range test comes before toupper, which is defined only for unsigned char values and EOF.
  if (code <= 0 || code > 255) return false;
  char upper = static_cast<char>(std::toupper(code));
  return code < 128 && kJumpKeys.find(upper) != std::string_view::npos;
}

// The length of a line without its trailing blanks.
size_t TextLength(const std::string& line) {
  size_t n = line.size();
  while (n > 0 && line[n - 1] == ' ') --n;
  return n;
}

// The row under a list of names: the whole of the highlighted name while it
// does not fit the window, else what the row held before the list.
class NamesRow {
 public:
  NamesRow(App& app, int row, int left, size_t width, const std::vector<std::string>& lines)
      : app_(app), row_(row), left_(left), width_(width), lines_(lines) {
    saved_ = SAVESCREEN(*app.ui, row, 0, row, Screen::kCols - 1);
  }
  ~NamesRow() { RESTSCREEN(*app_.ui, row_, 0, row_, Screen::kCols - 1, saved_); }
  NamesRow(const NamesRow&) = delete;
  NamesRow& operator=(const NamesRow&) = delete;

  // A line as the window shows it.
  std::string Cut(const std::string& line) const {
    return TextLength(line) <= width_ ? line : FitCut(line, width_);
  }
  // Shows the highlighted line (1-based) on the row, or the row as it was.
  void Show(int current) {
    const std::string* line = current >= 1 && current <= static_cast<int>(lines_.size())
                                  ? &lines_[static_cast<size_t>(current - 1)]
                                  : nullptr;
    const bool cut = line != nullptr && TextLength(*line) > width_;
    if (!cut && !shown_) return;
    RESTSCREEN(*app_.ui, row_, 0, row_, Screen::kCols - 1, saved_);
    shown_ = cut;
    if (!cut) return;
    // One blank either side, under the window's left edge, moved left as far
    // as the name needs; a name wider than the screen is cut there too.
    std::string text(1, ' ');
    text.append(*line, 0, TextLength(*line));
    text.push_back(' ');
    const size_t cols = Screen::kCols;
    text = FitCut(text, cols);
    const int col = std::max(0, std::min(left_ - 1, static_cast<int>(cols - text.size())));
    SPRINT(*app_.ui, row_, col, text, app_.session.active_col);
  }

 private:
  App& app_;
  int row_, left_;
  size_t width_;
  const std::vector<std::string>& lines_;
  std::string saved_;
  bool shown_ = false;
};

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
        SPRINT(*app.ui, window.top + state.old_pos, col, glyph::kTrack, app.session.active_col);
        SPRINT(*app.ui, window.top + offset, col, glyph::kThumb, "n");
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
          PickState& state, int names_row) {
  PickWindow window{top, left, bottom, right, static_cast<int>(lines.size())};
  if (lines.empty()) {
    // Nothing to pick from: leave at once rather than wait for a key.
    state.element = 0;
    return 0;
  }
  const size_t width = right >= left ? static_cast<size_t>(right - left + 1) : 0;
  std::unique_ptr<NamesRow> names;
  std::vector<std::string> cut;
  if (names_row >= 0 && names_row < Screen::kRows && width >= 2) {
    bool any = false;
    for (const std::string& line : lines) any = any || TextLength(line) > width;
    if (any) {
      names = std::make_unique<NamesRow>(app, names_row, left, width, lines);
      cut.reserve(lines.size());
      for (const std::string& line : lines) cut.push_back(names->Cut(line));
    }
  }
  auto handler = [&app, &window, &state, &names](int status, int current, int row) {
    if (names && status == achoice::kIdle) names->Show(current);
    return ACFUNC(app, window, state, status, current, row);
  };
  int chosen = ACHOICE(*app.ui, top, left, bottom, right, names ? cut : lines, {}, handler,
                       state.element, state.old_pos);
  state.element = chosen;
  return chosen;
}

}  // namespace twin
