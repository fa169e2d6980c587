// What a screen tells the user about its keys: the key line it draws on the
// bottom row (row 24) while it is in view, and the help text the help key
// shows for it.
//
// A screen that waits for keys declares its guide for as long as it is in
// view with a GuideScope: the guide goes on top of the Ui's stack of guides
// (the one on top is the screen in view) and its key line is drawn over
// whatever row 24 showed, which is put back when the scope ends. Screens
// nest as their boxes do: a dialog opened from a list shows its own key line
// and, when it closes, the list's is there again.
//
// A key line names the screen's own keys and then, for a screen that waits
// through Keyboard::WaitKey (menus, lists, input fields), the hot keys bound
// with a label ("F1 Help", "F2 Memory"), so it never names a key the screen
// does not take.
#ifndef TWIN_PLATFORM_UI_GUIDE_H_
#define TWIN_PLATFORM_UI_GUIDE_H_

#include <string>
#include <vector>

#include "platform/ui/ui.h"

namespace twin {

struct KeyHint {
  std::string key;   // as the key line shows it: "Enter", "F10", "\x18\x19"
  std::string does;  // a word or two: "Choose"
};

struct ScreenGuide {
  std::string title;              // the help window's title: "File Selection"
  std::vector<KeyHint> keys;      // the key line, in order
  std::vector<std::string> help;  // the help text, one screen line each
  // The screen waits through Keyboard::WaitKey, so the labelled hot keys
  // work there and the key line names them.
  bool hot_keys = true;
  // False for a screen whose own box covers row 24: it has no key line, and
  // neither have the boxes opened over it while it is in view.
  bool key_line = true;
};

// The name of a key code as key lines and help texts spell it ("F1",
// "Enter", "Esc"); "" for a code without a name of its own.
std::string KeyName(int code);

// The text of a key line: the hints (and, when the guide takes them, the
// labelled hot keys) centred in 80 columns, with the widest gaps between
// them that fit. Each hint is its key, a blank and what it does.
struct KeyLineCell {
  int col;
  std::string text;
  bool is_key;
};
std::vector<KeyLineCell> LayOutKeyLine(const Ui& ui, const ScreenGuide& guide);

// Draws the guide's key line on row 24, over the whole row: black on cyan
// with the key names in blue on a colour display, white on black with the
// key names bright on a monochrome one. Nothing is drawn while the row is
// covered by a screen of its own (Ui::key_line_covered).
void DrawKeyLine(Ui& ui, const ScreenGuide& guide);

// Puts a guide in view for the life of the scope (see above). The guide must
// outlive the scope.
class GuideScope {
 public:
  GuideScope(Ui& ui, const ScreenGuide& guide);
  ~GuideScope();
  GuideScope(const GuideScope&) = delete;
  GuideScope& operator=(const GuideScope&) = delete;

  // Draws the key line again, after the screen under it was redrawn whole.
  void Redraw();

 private:
  Ui& ui_;
  const ScreenGuide& guide_;
  std::vector<Cell> row_;  // row 24 as it was before the key line
  bool drawn_ = false;
  bool covered_before_ = false;  // Ui::key_line_covered when the scope began
};

}  // namespace twin

#endif  // TWIN_PLATFORM_UI_GUIDE_H_
