// The light-bar menu of the run time (@ ... PROMPT and MENU TO): a set of
// prompts, each at its own screen position, one of them highlighted, chosen
// with the cursor keys and Enter or by its first letter.
#ifndef TWIN_PLATFORM_UI_MENU_H_
#define TWIN_PLATFORM_UI_MENU_H_

#include <span>
#include <string>
#include <vector>

#include "platform/ui/ui.h"

namespace twin {

struct MenuPrompt {
  int row = 0;
  int col = 0;
  std::string text;
};

// Shows the prompts in the standard colour with prompt `start` (1-based; a
// number out of range starts on the first) in the enhanced colour, and waits
// for the user's choice through Keyboard::WaitKey, so hot keys work while it
// waits. Keys:
//   Up, Left       previous prompt; Down, Right  next prompt; from the last
//                  to the first and back only when Ui::wrap is on;
//   Home, End      first, last prompt;
//   Enter, PgUp, PgDn   choose the highlighted prompt;
//   Esc            leave without a choice;
//   a character    choose the next prompt after the highlighted one (going
//                  round past the last) whose first non-blank character is
//                  that character in either case; nothing happens when none
//                  has it.
// Other keys are ignored. Returns the chosen prompt's number, or 0 for Esc
// and for an empty list (which returns at once). The last key stays in
// LASTKEY; the highlight stays on the prompt last highlighted.
int MenuTo(Ui& ui, const std::vector<MenuPrompt>& prompts, int start);
// The same, but each key of leave_keys also leaves without a choice
// (returning 0, the key in LASTKEY); *highlighted (when given) is the
// number of the prompt highlighted last.
int MenuTo(Ui& ui, const std::vector<MenuPrompt>& prompts, int start,
           std::span<const int> leave_keys, int* highlighted);

}  // namespace twin

#endif  // TWIN_PLATFORM_UI_MENU_H_
