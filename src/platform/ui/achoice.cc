/*
 * Runs a scrolling pick list in a screen window: it paints, asks the user function if there is
 * one, waits for a key and moves the bar, until a key or an answer ends the loop. ListControl
 * keeps the position as two 0-based indexes, the highlighted line and the first line shown, and
 * its moves go through MoveTo, which keeps the bar inside the window. ACHOICE maps keys to those
 * moves, and Answer turns the user function's replies into steps. A list with nothing to choose
 * goes to NoChoice, so the main loop can rely on the bar standing on a line that can be chosen.
 */
#include "platform/ui/achoice.h"

#include <algorithm>

namespace twin {
namespace {

unsigned char Upper(unsigned char c) { return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c; }

// One call of the control: the window, the list, the highlighted line and
// the first line shown.
class ListControl {
 public:
  // Both vectors are held by reference and count_ is read once, so they must outlive the control
  // and the list must not shrink meanwhile. The edges are inclusive: top 5 and bottom 9 give 5
  // rows, and reversed edges still give one.
  ListControl(Ui& ui, int top, int left, int bottom, int right,
              const std::vector<std::string>& items, const std::vector<bool>& selectable)
      : ui_(ui),
        top_(top),
        left_(left),
        rows_(std::max(1, bottom - top + 1)),
        width_(std::max(1, right - left + 1)),
        items_(items),
        selectable_(selectable),
        count_(static_cast<int>(items.size())),
        colors_(ui.color.current()) {}

  bool CanChoose(int i) const {
    if (i < 0 || i >= count_) return false;
    return i >= static_cast<int>(selectable_.size()) || selectable_[i];
  }
  // -1 and count_ lie just outside the list, so these searches begin on the first and the last
  // line.
  int FirstChoice() const { return NextChoice(-1); }
  int LastChoice() const { return PrevChoice(count_); }
  int NextChoice(int i) const {
    for (int j = i + 1; j < count_; ++j) {
      if (CanChoose(j)) return j;
    }
    return -1;
  }
  int PrevChoice(int i) const {
    for (int j = std::min(i, count_) - 1; j >= 0; --j) {
      if (CanChoose(j)) return j;
    }
    return -1;
  }
  // The line that can be chosen nearest to i, looking down first.
  int NearChoice(int i) const {
    if (CanChoose(i)) return i;
    int n = NextChoice(i);
    return n >= 0 ? n : PrevChoice(i);
  }

  void Open(int element, int row) {
    // The clamp needs count_ of at least 1, which the empty check in ACHOICE ensures. With 20
    // lines and 5 rows, element 10 and row 2 give asked 9 and first_ 7.
    int asked = std::clamp(element - 1, 0, count_ - 1);
    first_ = std::max(0, asked - std::clamp(row, 0, rows_ - 1));
    int near = NearChoice(asked);
    // When no line can be chosen the bar index still rests on the asked line, so element() and
    // row() stay valid for the status 4 call.
    MoveTo(near >= 0 ? near : asked);
  }

  int element() const { return cur_ + 1; }
  int row() const { return cur_ - first_; }
  bool at_first() const { return cur_ == FirstChoice(); }
  bool at_last() const { return cur_ == LastChoice(); }

  void Up() { MoveTo(PrevChoice(cur_)); }
  void Down() { MoveTo(NextChoice(cur_)); }
  void PageUp() {
    first_ = std::max(0, first_ - rows_);
    int target = std::max(0, cur_ - rows_);
    // Looks upward from the target first; if only unselectable lines are there, the bar stops at
    // the first line that can be chosen.
    int p = CanChoose(target) ? target : PrevChoice(target);
    MoveTo(p >= 0 ? p : FirstChoice());
  }
  void PageDown() {
    // The window stops at the last full page: with 12 lines and 5 rows, first_ 5 becomes 7 and a
    // bar on 9 goes to 11.
    first_ = std::min(first_ + rows_, std::max(0, count_ - rows_));
    int target = std::min(count_ - 1, cur_ + rows_);
    int n = CanChoose(target) ? target : NextChoice(target);
    MoveTo(n >= 0 ? n : LastChoice());
  }
  void ToFirst() {
    // Scrolling to the top before the move brings unselectable lines above the first choice into
    // view, as far as they fit; MoveTo alone scrolls only as far as the bar needs.
    first_ = 0;
    MoveTo(FirstChoice());
  }
  void ToLast() {
    first_ = std::max(0, count_ - rows_);
    MoveTo(LastChoice());
  }
  // The next line after the highlighted one, round past the end, whose
  // first character is the key's character in either case.
  void Jump(int key) {
    if (key < 1 || key > 255) return;
    unsigned char want = Upper(static_cast<unsigned char>(key));
    // Ends on the current line itself: with 5 lines and cur_ 3 the order is 4, 0, 1, 2, 3.
    for (int j = 1; j <= count_; ++j) {
      int i = (cur_ + j) % count_;
      if (CanChoose(i) && !items_[i].empty() &&
          Upper(static_cast<unsigned char>(items_[i][0])) == want) {
        MoveTo(i);
        return;
      }
    }
  }

  void Draw(bool highlight) {
    for (int r = 0; r < rows_; ++r) {
      int i = first_ + r;
      std::string text = i < count_ ? items_[i] : std::string();
      text.resize(width_, ' ');
      uint8_t attr = colors_.standard();
      // CanChoose is false past the end too, so without this test the blank rows would get the
      // unselected colour.
      if (i < count_) {
        if (highlight && i == cur_) {
          attr = colors_.enhanced();
        } else if (!CanChoose(i)) {
          attr = colors_.unselected();
        }
      }
      ui_.screen->PutText(top_ + r, left_, text, attr);
    }
    ui_.screen->SetCursor(top_ + row(), left_);
  }

 private:
  void MoveTo(int i) {
    // A search that found nothing passes -1, which leaves bar and window alone.
    if (i < 0) return;
    cur_ = i;
    if (cur_ < first_) first_ = cur_;
    if (cur_ >= first_ + rows_) first_ = cur_ - rows_ + 1;
  }

  Ui& ui_;
  int top_, left_, rows_, width_;
  const std::vector<std::string>& items_;
  const std::vector<bool>& selectable_;
  int count_;
  ColorSet colors_;
  int cur_ = 0;
  int first_ = 0;
};

// What the loop does after an answer of the user function.
enum class Step { kGoOn, kLeave, kChoose };

Step Answer(ListControl& list, Keyboard& kb, int answer) {
  switch (answer) {
    case achoice::kAbort:
      return Step::kLeave;
    case achoice::kSelect:
      return Step::kChoose;
    case achoice::kGoto:
      list.Jump(kb.LastKey());
      return Step::kGoOn;
    default:
      return Step::kGoOn;
  }
}

int NoChoice(Ui& ui, ListControl& list, const AchoiceFunction& fn) {
  list.Draw(false);
  for (;;) {
    // Only kAbort counts here; other answers, kSelect included, lead on to the next key.
    if (fn && fn(achoice::kNoItem, list.element(), list.row()) == achoice::kAbort) return 0;
    int k = ui.keyboard->WaitKey();
    if (k == key::kEsc || (!fn && k == key::kEnter)) return 0;
  }
}

}  // namespace

int ACHOICE(Ui& ui, int top, int left, int bottom, int right, const std::vector<std::string>& items,
            const std::vector<bool>& selectable, const AchoiceFunction& user_function,
            int initial_element, int initial_row) {
  if (items.empty()) return 0;
  ListControl list(ui, top, left, bottom, right, items, selectable);
  list.Open(initial_element, initial_row);
  Keyboard& kb = *ui.keyboard;
  if (list.FirstChoice() < 0) return NoChoice(ui, list, user_function);

  const AchoiceFunction& fn = user_function;
  auto result = [&](Step s) { return s == Step::kChoose ? list.element() : 0; };
  for (;;) {
    list.Draw(true);
    // The idle call comes before every key, also one typed ahead, so that
    // keys typed ahead act as the same keys typed one by one.
    if (fn) {
      Step s = Answer(list, kb, fn(achoice::kIdle, list.element(), list.row()));
      if (s != Step::kGoOn) return result(s);
      // A kGoto answer may have moved the bar, so the list is painted again before the wait.
      list.Draw(true);
    }
    int k = kb.WaitKey();
    Step s = Step::kGoOn;
    switch (k) {
      case key::kUp:
        if (!list.at_first()) {
          list.Up();
        } else if (fn) {
          s = Answer(list, kb, fn(achoice::kHitTop, list.element(), list.row()));
        }
        break;
      case key::kDown:
        if (!list.at_last()) {
          list.Down();
        } else if (fn) {
          s = Answer(list, kb, fn(achoice::kHitBottom, list.element(), list.row()));
        }
        break;
      case key::kPgUp:
        if (!list.at_first()) {
          list.PageUp();
        } else if (fn) {
          s = Answer(list, kb, fn(achoice::kHitTop, list.element(), list.row()));
        }
        break;
      case key::kPgDn:
        if (!list.at_last()) {
          list.PageDown();
        } else if (fn) {
          s = Answer(list, kb, fn(achoice::kHitBottom, list.element(), list.row()));
        }
        break;
      case key::kCtrlPgUp:
        list.ToFirst();
        break;
      case key::kCtrlPgDn:
        list.ToLast();
        break;
      default:
        if (fn) {
          s = Answer(list, kb, fn(achoice::kException, list.element(), list.row()));
        } else if (k == key::kEnter) {
          s = Step::kChoose;
        } else if (k == key::kEsc) {
          s = Step::kLeave;
        } else if (k == key::kHome) {
          list.ToFirst();
        } else if (k == key::kEnd) {
          list.ToLast();
        } else if (k >= 32 && k <= 255) {
          list.Jump(k);
        }
        break;
    }
    if (s != Step::kGoOn) {
      list.Draw(true);
      return result(s);
    }
  }
}

}  // namespace twin
