// The two screen images that come with the program: the background under the
// main menu (BEG_SCRN) and the fixed part of the statistics screen shown
// during a check run (STAT_SCRN). Both are designed here as Screen grids and
// stored by the table generator as 4000-byte images: for each cell, row by
// row, its code page 437 character and then its attribute.
//
// Background (BEG_SCRN):
//   rows 0-3    title banner: double frame, program name, a line on what it
//               does and the release. These rows keep their colours on a
//               monochrome display; rows 4-24 are recoloured white on black
//               there, so everything below the banner is designed to read in
//               plain characters as well.
//   rows 4-23   a light-shade texture, with a plain framed well from (5,22)
//               to (19,57) around the main menu box (7,28)-(16,51) and its
//               one-cell shadow, so the shadow falls on blanks.
//   row 24      a key hint bar.
//
// Statistics screen (STAT_SCRN): a double frame with the title on its top
// border, a single rule under the file and field rows, a vertical rule at
// column 41 between the settings (left) and the counts (right), and a
// bottom section with the release and the progress bar. The positions where
// the check run writes its values are listed in StatScreenSlots(); every one
// is blank in the image and has its label beside it (on the same row just
// before it, or just after it for the percent sign, or directly above it as a
// column heading):
//
//   value                           row,col  width  label
//   data file path and name           2,13    66    "Data file:"   (2,2)
//   picked field list                 3,13    66    "Fields   :"   (3,2)
//   start time (12-hour)              6,13    11    "Started  :"   (6,2)
//   on-screen clock (12-hour, secs)   7,13    10    "Clock    :"   (7,2)
//   elapsed time                      8,13     8    "Elapsed  :"   (8,2)
//   print report mark                10,13     3    "Printer  :"  (10,2)
//   ignore spaces mark               10,33     3    "Ignore spaces:" (10,18)
//   printer graphics mark            11,13     3    "Graphics :"  (11,2)
//   ignore case mark                 11,33     3    "Ignore case  :" (11,18)
//   report to file mark              12,13     3    "To file  :"  (12,2)
//   report file name                 13,13    28    "Rpt file :"  (13,2)
//   mark exact duplicates            14,13     5    "Mark     :"  (14,2)
//   filter status                    14,27     9    "Status:"     (14,19)
//   original record of the pair       5,54    10    "Original :"   (5,43), "Record No." above
//   duplicate record of the pair      7,54    10    "Duplicate:"   (7,43)
//   hits of the pair                  5,69     6    "Hits"         (4,70) above
//   records in the table              9,54    10    "In table :"   (9,43)
//   records done                     10,54    10    "Checked  :"  (10,43)
//   records still to do              11,54    10    "Remaining:"  (11,43)
//   total number of checks           11,69     6    "Checks"      (10,69) above
//   exact count                      15,55     9    "Exact    :"  (15,43)
//   exact percentage                 15,67     9    "%" after it  (15,76), "Percent" above
//   probable count                   16,55     9    "Probable :"  (16,43)
//   probable percentage              16,67     9    "%"           (16,76)
//   possible count                   17,55     9    "Possible :"  (17,43)
//   possible percentage              17,67     9    "%"           (17,76)
//   total count (all three)          19,55     9    "Total    :"  (19,43)
//   total percentage                 19,67     9    "%"           (19,76)
//   release ("R." and the number)    23,3     10    "Release"     (22,3) above
//   progress bar and its end mark    23,15    51    the 0%..100% scale on row 22
//
// The path and the field list may run longer than their slots; they are cut
// at the screen's right edge and then cover the frame's right border on
// their row, which is as far as the screen goes.
//
// Neither image holds the byte 0x1A anywhere (no such character, no such
// attribute): a dBase III memo ends at that byte for some readers, and the
// images are stored in memo fields.
#ifndef TWIN_CONFIG_SCREEN_IMAGES_H_
#define TWIN_CONFIG_SCREEN_IMAGES_H_

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "platform/core/screen.h"

namespace twin {

// Bytes of a whole-screen image: two per cell.
inline constexpr size_t kScreenImageBytes = 2 * Screen::kRows * Screen::kCols;

// A place where the check run writes a value onto the statistics screen,
// and the label the image shows for it.
struct StatSlot {
  std::string_view what;
  int row = 0;
  int col = 0;
  int width = 0;
  int label_row = 0;
  int label_col = 0;
  std::string_view label;
};

// Every value position of the statistics screen, in the order of the table
// above.
std::span<const StatSlot> StatScreenSlots();

// The background screen. app_name and release are shown in the banner
// (for example "TWIN Db MatchFinder" and "Release 6.00"); texts too long for
// the banner are cut.
Screen DesignBackgroundScreen(std::string_view app_name, std::string_view release);

// The fixed part of the statistics screen.
Screen DesignStatScreen();

// The screen as a 4000-byte image (character, attribute, row by row).
std::string ScreenToImage(const Screen& screen);
// The image drawn over a screen; false (and the screen untouched) unless the
// image has exactly kScreenImageBytes bytes.
bool ImageToScreen(std::string_view image, Screen* screen);

// True when the image can be stored in a dBase III memo and read back
// unchanged by every reader: it holds no 0x1A byte.
bool ImageFitsMemo(std::string_view image);

}  // namespace twin

#endif  // TWIN_CONFIG_SCREEN_IMAGES_H_
