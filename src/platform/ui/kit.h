// The screen and DOS function kit, as the program uses it: direct screen
// writing, cursor shapes, the on-screen clock, command-line arguments, small
// queries and switches. Every operation works on the Ui context it is given.
//
// Screen operations write the cells of the grid directly: they never move the
// cursor and never change the current colour setting. Rows are 0 to 24,
// columns 0 to 79; cells outside the grid are not drawn. A colour argument is
// a colour string; its first pair gives the attribute, and when that pair is
// empty or not valid the current standard colour is used.
//
// The drive and directory queries of the kit (CURDRIVE, CURPATH, CHDIR,
// ALLDRIVES, ISDRIVE, SDIR) and its file name and commit queries (ISFILESPEC,
// ISCOMMIT) live with the file system layer, DEC2HEX with the run time's
// numbers (platform/expr/numfmt.h), and the screen print (PRTSC) with the
// printer. The kit draws through the drawing core (platform/ui/draw.h).
#ifndef TWIN_PLATFORM_UI_KIT_H_
#define TWIN_PLATFORM_UI_KIT_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/ui.h"

namespace twin {

// The attribute a colour argument stands for (see above); no argument gives
// the current standard colour.
uint8_t KitAttr(const Ui& ui, std::optional<std::string_view> color);

// SPRINT: writes text at (row, col), clipped at the right edge.
void SPRINT(Ui& ui, int row, int col, std::string_view text,
            std::optional<std::string_view> color = std::nullopt);

// HREPLICATE / VREPLICATE: count copies of the first character of ch drawn
// rightwards / downwards from (row, col). An empty ch or a count below 1
// draws nothing.
void HREPLICATE(Ui& ui, int row, int col, std::string_view ch, int count,
                std::optional<std::string_view> color = std::nullopt);
void VREPLICATE(Ui& ui, int row, int col, std::string_view ch, int count,
                std::optional<std::string_view> color = std::nullopt);

// VSCROLL: scrolls the region lines rows down ("d") or up (anything else,
// normally "u"); the rows that come free are blanks in the colour. Cells keep
// their attributes as they move. 0 lines, a negative count or as many lines
// as the region has rows clear the whole region to blanks in the colour.
// Coordinates past the screen are taken as its last row and column; a region
// with bottom above top or right left of left is left alone.
void VSCROLL(Ui& ui, int top, int left, int bottom, int right, int lines,
             std::string_view direction, std::optional<std::string_view> color = std::nullopt);

// NEWCOLOR: gives every cell of the region the colour's attribute; the
// characters stay. Same region rules as VSCROLL.
void NEWCOLOR(Ui& ui, int top, int left, int bottom, int right,
              std::optional<std::string_view> color = std::nullopt);

// FLIPCOLOR: the colour string with foreground and background exchanged in
// every pair. Each valid pair is written in the kit's normal form
// (AttrToColorString): its two colours exchanged, a bright mark ("+") and a
// blink mark ("*") staying with the pair, which now brightens the new
// foreground. Empty pairs stay empty and pairs that are not valid stay as
// they were written, so that the slots line up: FLIPCOLOR("W/N,N/W,,,GR+/B")
// is "N/W,W/N,,,B+/GR".
std::string FLIPCOLOR(std::string_view color);

// CURSOR:
//   "off"  hides the cursor;
//   "half" shows it as a half block;
//   "std"  shows it in the standard shape (Ui::normal_shape);
//   "full" shows it as a full block;
//   "insert", shape ("full", "half" or "std") sets the shape input fields
//   use in insert mode (Ui::insert_shape) and leaves the cursor as it is.
// Returns the setting before the call as text: "off" when hidden, otherwise
// the shape's name ("std", "half" or "full"); with no argument (empty) that
// is the current setting. Unknown arguments change nothing. Letter case of
// the arguments does not matter.
std::string CURSOR(Ui& ui, std::string_view arg = {}, std::string_view shape = {});

// CLOCK "on" [, "12 hour"] [, "seconds"]: starts the on-screen clock at the
// cursor position, in the current standard colour, and draws it at once;
// CLOCK "off" stops it (its last text stays on the screen until drawn over).
// Forms: "hh:mm" (24-hour), with "seconds" "hh:mm:ss", with "12 hour" the
// hour 1 to 12 in two digits and "am"/"pm" right after: "03:07:09pm",
// midnight "12:00:00am". The options may come in any order.
void CLOCK(Ui& ui, std::string_view what, std::string_view option1 = {},
           std::string_view option2 = {});

// Redraws the running clock when the time it shows has changed. The program
// start puts this into the keyboard's idle hook, so the clock moves whenever
// the program waits for or looks at the keyboard. Cheap enough to call once
// per record: it looks at the wall clock at most every 50 milliseconds.
void ClockTick(Ui& ui);

// The text of the box drawn last (ui.last_box), as an unattended run writes
// it out: its lines from top to bottom in UTF-8, each without the frame and
// the blanks around it, empty lines left out. Empty when no box was drawn
// since the last call, or when the box is no longer on the screen (its
// corners show something else). The box counts as taken either way.
std::vector<std::string> TakeBoxText(Ui& ui);

// The clock's text for a time of day in the given form.
std::string ClockText(const LocalTime& t, bool twelve_hour, bool seconds);

// DOSARGS: the number of command-line arguments (without the program's path).
int DOSARGS(const Ui& ui);
// DOSARGS n: argument n, 0 the program's full path; "" when there is none.
std::string DOSARGS(const Ui& ui, int n);

// UNRESET "on" / "off": records whether the restart keys are to be ignored.
// A terminal program never sees Ctrl+Alt+Del, so there is nothing to hook;
// the setting is kept in Ui::unreset so that callers can pair their calls.
// Returns the previous setting. Other arguments change nothing.
bool UNRESET(Ui& ui, std::string_view what);

// SOUND: a tone of freq hertz for duration milliseconds. The terminal bell
// rings once (through Ui::bell) unless the run is quiet; the duration is
// waited on the clock unless the run is headless. The third argument of the
// kit (whether to return before the tone ends) is accepted and not needed:
// the pause is always kept.
void SOUND(Ui& ui, double freq, double duration_ms, bool background = false);

// SETWRAP / SETEXCLU / SETSCORE: set the switch when a value is given and
// return its previous value.
bool SETWRAP(Ui& ui, std::optional<bool> on = std::nullopt);
bool SETEXCLU(Ui& ui, std::optional<bool> on = std::nullopt);
bool SETSCORE(Ui& ui, std::optional<bool> on = std::nullopt);

// BAILOUT: gives back what the kit took from the system at start. The kit
// takes no interrupt vectors on this host (the terminal is given back by its
// own unwinding), so there is nothing to restore and the call does nothing.
void BAILOUT(Ui& ui);

}  // namespace twin

#endif  // TWIN_PLATFORM_UI_KIT_H_
