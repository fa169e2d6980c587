/*
 * Lets the user choose one of a list of prompts drawn on the screen. The loop waits for a key,
 * moves the highlight by redrawing two prompts, and ends with a one-based choice, or with 0 for
 * Esc, a leave key or an empty list. The short MenuTo is the long one without leave keys.
 */
#include "platform/ui/menu.h"

#include <algorithm>
#include <cctype>

namespace twin {
namespace {

void Draw(Ui& ui, const MenuPrompt& p, uint8_t attr) {
  ui.screen->PutText(p.row, p.col, p.text, attr);
}

// The first non-blank character of a prompt, upper-cased; 0 for a blank prompt.
int Initial(const MenuPrompt& p) {
  for (unsigned char c : p.text) {
    if (c != ' ') return std::toupper(c);
  }
  return 0;
}

}  // namespace

int MenuTo(Ui& ui, const std::vector<MenuPrompt>& prompts, int start) {
  return MenuTo(ui, prompts, start, {}, nullptr);
}

int MenuTo(Ui& ui, const std::vector<MenuPrompt>& prompts, int start,
           std::span<const int> leave_keys, int* highlighted) {
  const int n = static_cast<int>(prompts.size());
  if (n == 0) return 0;
  // Numbers outside 1 to n start at the first prompt; from here on cur counts from 0.
  int cur = (start >= 1 && start <= n) ? start - 1 : 0;
  const uint8_t normal = ui.color.current().standard();
  const uint8_t bright = ui.color.current().enhanced();
  for (int i = 0; i < n; ++i) Draw(ui, prompts[i], i == cur ? bright : normal);

  auto move_to = [&](int next) {
    if (next == cur) return;
    Draw(ui, prompts[cur], normal);
    cur = next;
    Draw(ui, prompts[cur], bright);
  };

  for (;;) {
    int k = ui.keyboard->WaitKey();
    // Noted before the key is acted on, so a caller that gets 0 from a leave key still learns
    // which prompt was lit.
    if (highlighted != nullptr) *highlighted = cur + 1;
    if (std::find(leave_keys.begin(), leave_keys.end(), k) != leave_keys.end()) return 0;
    switch (k) {
      case key::kUp:
      case key::kLeft:
        if (cur > 0) {
          move_to(cur - 1);
        } else if (ui.wrap) {
          move_to(n - 1);
        }
        break;
      case key::kDown:
      case key::kRight:
        if (cur < n - 1) {
          move_to(cur + 1);
        } else if (ui.wrap) {
          move_to(0);
        }
        break;
      case key::kHome:
        move_to(0);
        break;
      case key::kEnd:
        move_to(n - 1);
        break;
      case key::kEnter:
      case key::kPgUp:
      case key::kPgDn:
        return cur + 1;
      case key::kEsc:
        return 0;
      default:
        if (k > 32 && k < 256) {
          int wanted = std::toupper(k);
          // The search starts after the lit prompt and comes to it last: with three prompts and
          // cur 1 it tries 2, 0, 1, and the first match is chosen without Enter. A blank prompt's
          // 0 never matches.
          for (int step = 1; step <= n; ++step) {
            int i = (cur + step) % n;
            if (Initial(prompts[i]) == wanted) {
              move_to(i);
              return i + 1;
            }
          }
        }
        break;
    }
  }
}

}  // namespace twin
