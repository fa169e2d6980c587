// The one scrolling pick list of the program (ACPOS) and its key handler
// (ACFUNC): every list from which the user picks one line (files,
// directories, drives, fields, options) is shown through it.
//
// The caller draws the frame, the column heading, the scroll-bar track and
// its arrows; the track stands in column `right` + 2, one cell per window
// row, and the caller draws the thumb at the top of it before the first
// call. This module owns the highlight, the keys and the thumb:
//   Up/Down, PgUp/PgDn     move the bar (the list control does this);
//   Up on the first line   goes to the last line, Down on the last to the
//                          first;
//   Left/Right             as Up/Down;
//   Home/End, Ctrl+PgUp/Dn the first / last line of the whole list;
//   a letter or digit      the next line that begins with it, in either case;
//   Enter                  chooses the highlighted line;
//   Esc, F10               leave without a choice (LastKey tells which).
// The text under the window is not restored; the caller saves and restores
// the screen around the list.
#ifndef TWIN_DIALOGS_PICK_LIST_H_
#define TWIN_DIALOGS_PICK_LIST_H_

#include <string>
#include <vector>

#include "app/app.h"

namespace twin {

// The position of one list, kept by its caller between calls so that a list
// shown again opens where the user left it. Both start at 0.
struct PickState {
  // ELEMENT: line to highlight when the list opens (1-based; 0 the first
  // line). ACPOS leaves its result here.
  int element = 0;
  // OLD_POS: row offset of the scroll-bar thumb inside the window (0 at the
  // top row); also the window row at which the highlighted line is placed
  // when the list opens.
  int old_pos = 0;
};

// What the key handler works on during one call of ACPOS.
struct PickWindow {
  int top = 0, left = 0, bottom = 0, right = 0;  // A_TOP .. A_RIGHT
  int count = 0;                                 // A_MAX: lines in the list
  int winsize() const { return bottom - top; }   // A_WINSIZE: largest thumb offset
};

// ACPOS: shows `lines` in the window (top, left)-(bottom, right) and returns
// the 1-based number of the line chosen with Enter, or 0 after Esc or F10 or
// when the list is empty. The result is also stored in state.element;
// state.old_pos follows the thumb.
//
// `names_row`, for lists of host names (files, directories), whose length
// has no limit: when it is a row (0-24), a name longer than the window is
// shown cut to the window with "~" as its last character, and while such a
// name is highlighted its whole text stands on that row, which is given
// back as it was when the highlight moves to a name that fits and when the
// list closes. A list whose names all fit looks as without it.
int ACPOS(App& app, int top, int left, int bottom, int right, const std::vector<std::string>& lines,
          PickState& state, int names_row = -1);

// ACFUNC: the key handler the list control calls with a status (idle, above
// the first line, below the last, another key, nothing to choose), the
// highlighted line (1-based) and its window row; returns the control's
// answer (leave, choose, go on, go to the line starting with the key).
int ACFUNC(App& app, const PickWindow& window, PickState& state, int status, int current, int row);

// The thumb offset for the highlighted line: the window size scaled by the
// line's share of the list, rounded down; 0 on the first line (which wins
// for a list of one line), the largest offset on the last.
int ThumbOffset(int winsize, int count, int current);

}  // namespace twin

#endif  // TWIN_DIALOGS_PICK_LIST_H_
