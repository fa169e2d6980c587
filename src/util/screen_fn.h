// The program's own functions on the text screen, the keyboard buffer and
// the speaker: framed boxes with shadows, screen images, the display type,
// a peek at the keyboard and tones.
//
// They draw through the drawing core (platform/ui/draw.h, which also names
// the frames and the line characters), never move the cursor and never
// change the current colour setting. Rows are 0 to 24, columns 0 to 79.
#ifndef TWIN_UTIL_SCREEN_FN_H_
#define TWIN_UTIL_SCREEN_FN_H_

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "platform/ui/draw.h"
#include "platform/ui/ui.h"

namespace twin {

// BOX(top, left, bottom, right [, frame [, attribute [, shadow code, shadow
// attribute]]]). An argument not given is std::nullopt; the shadow is drawn
// only when both shadow arguments are given.
//   - attribute: when not given or negative, the current standard colour;
//   - frame: not given or empty draws the single-line frame filled with
//     blanks; 8 characters draw only the frame and leave the inside as it
//     is; a ninth fills the inside; characters after the ninth are ignored.
//     A frame of fewer than 8 characters draws blanks for the ones missing
//     and leaves the inside alone;
//   - bottom not below top is taken as top, right not right of left as left;
//   - shadow code: its low byte is a direction as on the numeric keypad
//     (1, 2, 3, 4, 6, 7, 8, 9; anything else draws no shadow); with 256 added
//     each shadow cell becomes a blank in the shadow attribute, otherwise only
//     its attribute changes. The shadow is drawn first, then the box.
// Cells outside the screen are not drawn.
void BOX(Ui& ui, int top, int left, int bottom, int right,
         std::optional<std::string_view> frame = std::nullopt,
         std::optional<int> attribute = std::nullopt, std::optional<int> shadow_code = std::nullopt,
         std::optional<int> shadow_attribute = std::nullopt);

// SAVESCREEN(top, left, bottom, right): the screen image of the area, row by
// row, two bytes a cell (character, attribute). Rows past 24 and columns past
// 79 are taken as 24 and 79, negative ones as 0. An area with bottom above
// top or right left of left gives an empty text.
std::string SAVESCREEN(const Ui& ui, int top, int left, int bottom, int right);
// SAVESCREEN(): the whole screen, 4000 bytes.
std::string SAVESCREEN(const Ui& ui);

// RESTSCREEN(top, left, bottom, right, image): copies the image into the
// area row by row, with the limits of SAVESCREEN (an inverted area restores
// nothing). An image shorter than the area restores the whole cells it holds,
// from the top-left, and leaves the rest of the area as it is; bytes beyond
// the area are ignored.
void RESTSCREEN(Ui& ui, int top, int left, int bottom, int right, std::string_view image);
// RESTSCREEN(image): the whole screen.
void RESTSCREEN(Ui& ui, std::string_view image);

// The instruction box of the set-up screens: a single frame in box_attr
// with its shadow to the lower right, "[ Instructions ]" in its top edge and
// the lines under it, all from column left + 2 in the colour. The box is as
// high as its lines.
void InstructionBox(Ui& ui, int top, int left, int right,
                    std::initializer_list<std::string_view> lines, int box_attr,
                    std::string_view color);

// A single rule across a double-sided box at row: "╟" at column left, "─"
// up to "╢" at column right, in the colour.
void BoxRule(Ui& ui, int row, int left, int right, std::string_view color);

// The frame of a scrolling list: a double frame in box_attr with its shadow
// to the lower right; the title row under its top edge, the title from
// column left + 2; a single rule under the title and one above the last row;
// and the scroll bar in the two columns before the right edge: a single line
// joining the frame, the arrows in the title row and the last row, the track
// between the rules with the thumb at its top. Lines and title take the
// colour; the thumb is black on black, as the list shows it at rest.
void ListFrame(Ui& ui, int top, int left, int bottom, int right, std::string_view title,
               int box_attr, std::string_view color);

// MONTYPE(): the display combination code (Ui::display_type): 8 a colour
// display, 7 a monochrome one on this host.
int MONTYPE(const Ui& ui);

// NEXTKEY(): the next waiting key without taking it, or 0.
int NEXTKEY(Ui& ui);

// What TONE does for its arguments: the frequency used (at least 20 hertz),
// the PC timer divisor 1188685 / frequency (integer division), the number of
// timer ticks (the whole part of the duration, at least 1) and the pause that
// many ticks of 1/18.2 second take, in milliseconds.
struct TonePlan {
  int frequency = 20;
  int divisor = 0;
  int ticks = 1;
  int64_t pause_ms = 0;
};
TonePlan PlanTone(double frequency, double duration_ticks);

// TONE(frequency, duration in timer ticks): rings the terminal bell once
// (Ui::bell) unless the run is quiet, and pauses for the ticks on the clock
// unless the run is headless.
void TONE(Ui& ui, double frequency, double duration_ticks);

}  // namespace twin

#endif  // TWIN_UTIL_SCREEN_FN_H_
