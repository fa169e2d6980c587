// The scrolling list control of the run time (ACHOICE): a window of lines
// with a highlight bar, moved by the control itself, and a user function that
// decides what every other key does.
//
// The control handles Up, Down, PgUp, PgDn, Ctrl+PgUp (first line) and
// Ctrl+PgDn (last line); with a user function every other key, Home, End,
// Enter and Esc among them, goes to that function with status 3. The user
// function is called with (status, current element 1-based, window row
// 0-based):
//   0  idle: before each key is taken (after the list opened or the bar
//      moved), also when the key was typed ahead, so that typing ahead
//      acts as typing slowly;
//   1  Up or PgUp on the first selectable line;
//   2  Down or PgDn on the last selectable line;
//   3  a key the control does not handle (LASTKEY() tells which);
//   4  no line can be chosen.
// and answers:
//   0  leave; ACHOICE returns 0;
//   1  choose the highlighted line; ACHOICE returns its number;
//   2  go on;
//   3  go to the next selectable line (after the highlighted one, round past
//      the end) whose first character is the last key, in either case; the
//      bar stays when there is none.
// Ctrl+PgUp on the first line and Ctrl+PgDn on the last leave the bar where
// it is: they are not tries to move past the end.
//
// Without a user function: Enter chooses, Esc leaves (0), Home and End go to
// the first and last line, a character goes to the next line starting with
// it, and other keys are ignored.
//
// Drawing: the highlighted line in the enhanced colour, other selectable
// lines in the standard colour, lines that cannot be chosen in the unselected
// colour, each cut or blank-padded to the window's width; rows below the last
// line are blank in the standard colour. The text under the window is not
// restored. An empty list returns 0 at once. When no line can be chosen the
// user function gets status 4 before each key; Esc then always leaves (so the
// list can never hold the user), as does an answer 0.
//
// Every wait is Keyboard::WaitKey, so hot keys work in the list.
#ifndef TWIN_PLATFORM_UI_ACHOICE_H_
#define TWIN_PLATFORM_UI_ACHOICE_H_

#include <functional>
#include <string>
#include <vector>

#include "platform/ui/ui.h"

namespace twin {

namespace achoice {
inline constexpr int kIdle = 0, kHitTop = 1, kHitBottom = 2, kException = 3, kNoItem = 4;
inline constexpr int kAbort = 0, kSelect = 1, kContinue = 2, kGoto = 3;
}  // namespace achoice

// status, element (1-based), window row (0-based) -> answer.
using AchoiceFunction = std::function<int(int status, int element, int row)>;

// ACHOICE(top, left, bottom, right, items, selectable, user function,
// initial element, initial window row). `selectable` may be empty (every
// line can be chosen) or shorter than the list (missing entries can be
// chosen). The initial element is 1-based (0 or out of range: the nearest
// end); when it cannot be chosen the bar starts on the next line that can.
// The initial row places that line in the window (it is kept within the
// window and above the first line). Returns the chosen line's number, or 0.
int ACHOICE(Ui& ui, int top, int left, int bottom, int right, const std::vector<std::string>& items,
            const std::vector<bool>& selectable, const AchoiceFunction& user_function,
            int initial_element = 1, int initial_row = 0);

}  // namespace twin

#endif  // TWIN_PLATFORM_UI_ACHOICE_H_
