// The screen side of the run time, as one context that every screen routine
// receives: the grid, the keyboard, the clock, the current colour setting and
// the kit's switches. Owned by the program's start; tests make their own.
#ifndef TWIN_PLATFORM_UI_UI_H_
#define TWIN_PLATFORM_UI_UI_H_

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/clock.h"
#include "platform/core/keyboard.h"
#include "platform/core/screen.h"
#include "platform/ui/colour.h"

namespace twin {

// The running on-screen clock of CLOCK "on": where it stands, its form and
// colour, and the time it shows now.
struct ScreenClock {
  bool on = false;
  int row = 0, col = 0;
  bool twelve_hour = false;
  bool seconds = false;
  uint8_t attr = 0x07;
  std::string shown;        // text drawn last; "" before the first draw
  int64_t checked_ms = -1;  // monotonic time of the last look at the clock
};

struct ScreenGuide;

// The box drawn last (BOX, the error window), so that an unattended run can
// tell what the box that waits says: where it stands, its frame's corner
// characters and its attribute, and whether it was drawn since the text of
// boxes was last taken (TakeBoxText).
struct DrawnBox {
  bool fresh = false;
  int top = 0, left = 0, bottom = 0, right = 0;
  uint8_t top_frame[3] = {0, 0, 0};     // top-left corner, top side, top-right corner
  uint8_t bottom_frame[3] = {0, 0, 0};  // bottom-left corner, bottom side, bottom-right corner
  uint8_t attr = 0;
};

struct Ui {
  Screen* screen = nullptr;
  Keyboard* keyboard = nullptr;
  Clock* clock = nullptr;

  ColorState color;                                    // SETCOLOR / SET COLOR TO
  bool wrap = false;                                   // SETWRAP: light-bar menus wrap around
  bool exclusive_default = true;                       // SETEXCLU: tables open exclusive by default
  bool scoreboard = true;                              // SETSCORE: the run time's status line
  bool break_key = true;                               // Alt+C cancel
  CursorShape normal_shape = CursorShape::kUnderline;  // CURSOR "std"
  CursorShape insert_shape = CursorShape::kHalfBlock;  // CURSOR "insert", ...
  // Display combination code as MONTYPE reports it: 8 colour VGA, 7 mono VGA.
  int display_type = 8;
  bool is_color() const { return display_type != 1 && display_type != 7 && display_type != 11; }
  bool quiet = false;          // tones make no sound
  bool headless = false;       // tones keep no pause
  std::function<void()> bell;  // rings the terminal bell once
  // Shows the grid on the terminal now, whatever the frame rate: for a
  // screen that must be seen before a long piece of work that looks at no
  // key (the screen is otherwise shown when the keyboard is looked at).
  std::function<void()> present;
  // Command-line arguments as DOSARGS gives them; [0] is the program's full DOS path.
  std::vector<std::string> dos_args;
  ScreenClock screen_clock;  // CLOCK
  // The standard attributes of the last few colour texts the screen routines
  // were given: a display written once per record passes the same few texts
  // every time, and need not read them again.
  struct ColorMemo {
    std::string text;  // the text's first pair
    uint8_t attr = 0;
    bool ok = false;  // the pair is a valid colour
  };
  mutable std::array<ColorMemo, 4> color_memo;
  mutable size_t color_memo_next = 0;
  bool unreset = false;  // UNRESET "on": Ctrl+Alt+Del is ignored
  // The guides of the screens in view, the innermost last (GuideScope).
  std::vector<const ScreenGuide*> guides;
  // Row 24 belongs to a screen drawn over the whole grid (the statistics
  // screen of a check run): no key line is drawn over it.
  bool key_line_covered = false;
  DrawnBox last_box;     // the box drawn last
};

}  // namespace twin

#endif  // TWIN_PLATFORM_UI_UI_H_
