// The drawing core of the text screen: every routine that draws on the grid
// (the kit's SPRINT, HREPLICATE and VREPLICATE, the program's BOX,
// SAVESCREEN and RESTSCREEN and the boxes built on them) draws through
// these functions, with an attribute byte already chosen. Cells outside the
// grid are never drawn; loops over far-off coordinates stay within one cell
// of the grid, so they cost nothing.
//
// Also here: the code page 437 characters the screens draw, by name, and the
// frames of the program's boxes.
#ifndef TWIN_PLATFORM_UI_DRAW_H_
#define TWIN_PLATFORM_UI_DRAW_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/core/screen.h"

namespace twin {

// Code page 437 line and block characters, each a one-byte text.
namespace glyph {
// Single lines.
inline constexpr std::string_view kLine = "\xC4";         // ─
inline constexpr std::string_view kBar = "\xB3";          // │
inline constexpr std::string_view kCross = "\xC5";        // ┼
inline constexpr std::string_view kTeeUpSingle = "\xC1";  // ┴ a line joins from above
inline constexpr std::string_view kTeeRightSingle = "\xC3";  // ├ a line joins from the right
inline constexpr std::string_view kTeeDownSingle = "\xC2";   // ┬ a line joins from below
// Double lines.
inline constexpr std::string_view kDoubleLine = "\xCD";  // ═
inline constexpr std::string_view kDoubleBar = "\xBA";   // ║
// A single line meeting a double frame.
inline constexpr std::string_view kTeeDown = "\xD1";   // ╤ from the top edge
inline constexpr std::string_view kTeeUp = "\xCF";     // ╧ from the bottom edge
inline constexpr std::string_view kTeeRight = "\xC7";  // ╟ from the left edge
inline constexpr std::string_view kTeeLeft = "\xB6";   // ╢ from the right edge
// A double line meeting a single frame.
inline constexpr std::string_view kDoubleTeeRight = "\xC6";  // ╞
inline constexpr std::string_view kDoubleTeeLeft = "\xB5";   // ╡
// Scroll bars and marks.
inline constexpr std::string_view kTrack = "\xB2";      // ▓
inline constexpr std::string_view kThumb = "\xDB";      // █
inline constexpr std::string_view kArrowUp = "\x18";    // ↑
inline constexpr std::string_view kArrowDown = "\x19";  // ↓
inline constexpr std::string_view kCheck = "\xFB";      // √
}  // namespace glyph

// Frame strings of the program's boxes, in code page 437: eight border
// characters clockwise from the top-left corner, then the fill character.
inline constexpr std::string_view kFrameDoubleAcross = "\xD5\xCD\xB8\xB3\xBE\xCD\xD4\xB3 ";
inline constexpr std::string_view kFrameDouble = "\xC9\xCD\xBB\xBA\xBC\xCD\xC8\xBA ";
inline constexpr std::string_view kFrameSingle = "\xDA\xC4\xBF\xB3\xD9\xC4\xC0\xB3 ";
inline constexpr std::string_view kFrameDoubleDown = "\xD6\xC4\xB7\xBA\xBD\xC4\xD3\xBA ";

// Text from (row, col) rightwards, clipped at the grid's edges.
void DrawText(Screen& s, int row, int col, std::string_view text, uint8_t attr);

// count copies of ch from (row, col), rightwards or downwards, clipped.
enum class Direction { kAcross, kDown };
void DrawRun(Screen& s, int row, int col, uint8_t ch, int count, Direction direction, uint8_t attr);

// The eight border characters of a frame (clockwise from the top-left
// corner) and, when fill is set, the character inside.
struct Frame {
  uint8_t border[8];
  bool fill = true;
  uint8_t fill_ch = ' ';
};
// A frame string as BOX takes it: empty is the single line filled with
// blanks; 8 characters draw only the frame; a ninth fills the inside;
// characters beyond the ninth are ignored; fewer than 8 draw blanks for the
// ones missing and leave the inside alone.
Frame FrameOf(std::string_view frame);

// The frame from (top, left) to (bottom, right); bottom not below top is
// taken as top, right not right of left as left.
void DrawFrame(Screen& s, int top, int left, int bottom, int right, const Frame& frame,
               uint8_t attr);

// The shadow of the area: code is a direction as on the numeric keypad (1,
// 2, 3, 4, 6, 7, 8, 9; anything else draws none); each shadow cell takes the
// attribute and, with blank, becomes a blank.
void DrawShadow(Screen& s, int top, int left, int bottom, int right, int code, uint8_t attr,
                bool blank);

// Brings an area's corners onto the grid; false when it is inverted (bottom
// above top or right left of left).
bool ClampArea(int* top, int* left, int* bottom, int* right);

// The area's cells row by row, two bytes each (character, attribute), with
// the limits of ClampArea; empty for an inverted area.
std::string SaveArea(const Screen& s, int top, int left, int bottom, int right);
// Copies such an image back into the area; an image shorter than the area
// restores the whole cells it holds from the top-left, bytes beyond the
// area are ignored, an inverted area restores nothing.
void RestoreArea(Screen& s, int top, int left, int bottom, int right, std::string_view image);

}  // namespace twin

#endif  // TWIN_PLATFORM_UI_DRAW_H_
