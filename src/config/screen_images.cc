/*
 * Paints two fixed 80 by 25 text screens cell by cell and converts a Screen to and from a flat
 * byte string. Both designs draw through a Painter that writes straight into one Screen, and later
 * writes replace earlier ones, so fills come first, then frames and rules, then joints and text.
 * One slot table supplies the statistics screen's labels, the cells blanked for values and the
 * list handed to callers. ScreenToImage and ImageToScreen share one byte layout and must change
 * together.
 */
#include "config/screen_images.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace twin {
namespace {

// Code page 437 characters used by the designs.
constexpr uint8_t kShadeLight = 0xB0;   // ░
constexpr uint8_t kShadeMedium = 0xB1;  // ▒
constexpr uint8_t kShadeDark = 0xB2;    // ▓
constexpr uint8_t kHalfRight = 0xDE;    // ▐
constexpr uint8_t kHalfLeft = 0xDD;     // ▌
constexpr uint8_t kDot = 0xFA;          // ·
constexpr uint8_t kArrowUp = 0x18;      // ↑
constexpr uint8_t kArrowDown = 0x19;    // ↓

// Frame sets: top-left, top, top-right, right, bottom-right, bottom,
// bottom-left, left (the order of a BOX frame string).
using Frame = std::array<uint8_t, 8>;
constexpr Frame kDouble = {0xC9, 0xCD, 0xBB, 0xBA, 0xBC, 0xCD, 0xC8, 0xBA};  // ╔═╗║╝═╚║
constexpr Frame kSingle = {0xDA, 0xC4, 0xBF, 0xB3, 0xD9, 0xC4, 0xC0, 0xB3};  // ┌─┐│┘─└│
constexpr uint8_t kRule = 0xC4;                                              // ─
constexpr uint8_t kBar = 0xB3;                                               // │
constexpr uint8_t kDoubleLeftTee = 0xC7;                                     // ╟
constexpr uint8_t kDoubleRightTee = 0xB6;                                    // ╢
constexpr uint8_t kTeeDown = 0xC2;                                           // ┬
constexpr uint8_t kTeeUp = 0xC1;                                             // ┴
constexpr uint8_t kTeeRight = 0xC3;                                          // ├
constexpr uint8_t kTeeLeft = 0xB4;                                           // ┤

// Attributes (background * 16 + foreground). None of them is 0x1A.
constexpr uint8_t kBlueWhite = 0x1F;   // frame, value cells
constexpr uint8_t kBlueCyan = 0x1B;    // labels
constexpr uint8_t kBlueYellow = 0x1E;  // titles and headings
constexpr uint8_t kBlueGrey = 0x17;    // plain well
constexpr uint8_t kBlueLight = 0x19;   // texture and well frame
constexpr uint8_t kHintText = 0x30;    // black on cyan
constexpr uint8_t kHintKey = 0x31;     // blue on cyan

// Drawing helpers over a borrowed Screen, which must outlive the Painter. Rows and columns count
// from 0 and ranges include both ends; nothing is clipped here except text in Centre.
class Painter {
 public:
  explicit Painter(Screen* s) : s_(s) {}

  void Fill(int top, int left, int bottom, int right, uint8_t ch, uint8_t attr) {
    for (int r = top; r <= bottom; ++r)
      for (int c = left; c <= right; ++c) s_->Put(r, c, ch, attr);
  }
  void Text(int row, int col, std::string_view text, uint8_t attr) {
    s_->PutText(row, col, text, attr);
  }
  void Char(int row, int col, uint8_t ch, uint8_t attr) { s_->Put(row, col, ch, attr); }
  // Text centred between columns left and right (inclusive), cut to fit.
  void Centre(int row, int left, int right, std::string_view text, uint8_t attr) {
    // Columns 1 to 78 give 78 cells. A 29-character text starts at 1 + 49 / 2 = 25, so the odd
    // spare cell falls on the right. A longer text loses its end; uncut, its negative spare room
    // would move the start left of the range.
    int room = right - left + 1;
    if (static_cast<int>(text.size()) > room) text = text.substr(0, static_cast<size_t>(room));
    Text(row, left + (room - static_cast<int>(text.size())) / 2, text, attr);
  }
  // Corners use the even positions of the frame and edges the odd ones. Only the outline is drawn,
  // so whatever is inside stays as it was.
  void Box(int top, int left, int bottom, int right, const Frame& f, uint8_t attr) {
    Char(top, left, f[0], attr);
    Char(top, right, f[2], attr);
    Char(bottom, right, f[4], attr);
    Char(bottom, left, f[6], attr);
    for (int c = left + 1; c < right; ++c) {
      Char(top, c, f[1], attr);
      Char(bottom, c, f[5], attr);
    }
    for (int r = top + 1; r < bottom; ++r) {
      Char(r, left, f[7], attr);
      Char(r, right, f[3], attr);
    }
  }
  void HRule(int row, int left, int right, uint8_t attr) {
    for (int c = left; c <= right; ++c) Char(row, c, kRule, attr);
  }
  // A box title "[ text ]" on a border row.
  void Title(int row, int col, std::string_view text, uint8_t frame_attr, uint8_t text_attr) {
    // The brackets and blanks add four cells: "Times" at column 2 covers columns 2 to 10. The
    // border must already be drawn, or it would overwrite the title.
    Text(row, col, "[ ", frame_attr);
    Text(row, col + 2, text, text_attr);
    Text(row, col + 2 + static_cast<int>(text.size()), " ]", frame_attr);
  }

 private:
  Screen* s_;
};

// Each row gives the value's row, column and width, then the label's row and column. The start
// time fills columns 13 to 23 of row 6, and its 10-character label at column 2 ends at 11, one
// blank before the value.
constexpr StatSlot kStatSlots[] = {
    {"data file path and name", 2, 13, 66, 2, 2, "Data file:"},
    {"picked field list", 3, 13, 66, 3, 2, "Fields   :"},
    {"start time", 6, 13, 11, 6, 2, "Started  :"},
    {"on-screen clock", 7, 13, 10, 7, 2, "Clock    :"},
    {"elapsed time", 8, 13, 8, 8, 2, "Elapsed  :"},
    {"print report mark", 10, 13, 3, 10, 2, "Printer  :"},
    {"ignore spaces mark", 10, 33, 3, 10, 18, "Ignore spaces:"},
    {"printer graphics mark", 11, 13, 3, 11, 2, "Graphics :"},
    {"ignore case mark", 11, 33, 3, 11, 18, "Ignore case  :"},
    {"report to file mark", 12, 13, 3, 12, 2, "To file  :"},
    {"report file name", 13, 13, 28, 13, 2, "Rpt file :"},
    {"mark exact duplicates", 14, 13, 5, 14, 2, "Mark     :"},
    {"filter status", 14, 27, 9, 14, 19, "Status:"},
    {"original record of the pair", 5, 54, 10, 5, 43, "Original :"},
    {"duplicate record of the pair", 7, 54, 10, 7, 43, "Duplicate:"},
    {"hits of the pair", 5, 69, 6, 4, 70, "Hits"},
    {"records in the table", 9, 54, 10, 9, 43, "In table :"},
    {"records done", 10, 54, 10, 10, 43, "Checked  :"},
    {"records still to do", 11, 54, 10, 11, 43, "Remaining:"},
    {"total number of checks", 11, 69, 6, 10, 69, "Checks"},
    {"exact count", 15, 55, 9, 15, 43, "Exact    :"},
    {"exact percentage", 15, 67, 9, 15, 76, "%"},
    {"probable count", 16, 55, 9, 16, 43, "Probable :"},
    {"probable percentage", 16, 67, 9, 16, 76, "%"},
    {"possible count", 17, 55, 9, 17, 43, "Possible :"},
    {"possible percentage", 17, 67, 9, 17, 76, "%"},
    {"total count", 19, 55, 9, 19, 43, "Total    :"},
    {"total percentage", 19, 67, 9, 19, 76, "%"},
    {"release", 23, 3, 10, 22, 3, "Release"},
    {"progress bar", 23, 15, 51, 22, 15, "0%"},
};

}  // namespace

std::span<const StatSlot> StatScreenSlots() { return kStatSlots; }

Screen DesignBackgroundScreen(std::string_view app_name, std::string_view release) {
  Screen s;
  Painter p(&s);

  // Banner, rows 0-3.
  p.Fill(0, 0, 3, 79, ' ', kBlueWhite);
  p.Box(0, 0, 3, 79, kDouble, kBlueWhite);
  std::string title;
  title += static_cast<char>(kShadeDark);
  title += static_cast<char>(kShadeMedium);
  title += static_cast<char>(kShadeLight);
  title += "  ";
  title += app_name;
  title += "  ";
  title += static_cast<char>(kShadeLight);
  title += static_cast<char>(kShadeMedium);
  title += static_cast<char>(kShadeDark);
  p.Centre(1, 1, 78, title, kBlueYellow);
  std::string tagline = "Duplicate and near-duplicate records in dBase III tables";
  // The tagline has 56 characters and the separator 5, so 17 of the 78 columns are left for the
  // release before Centre cuts its end. An empty release drops the separator too.
  if (!release.empty()) {
    tagline += "  ";
    tagline += static_cast<char>(kDot);
    tagline += "  ";
    tagline += release;
  }
  p.Centre(2, 1, 78, tagline, kBlueCyan);

  // Texture, rows 4-23, with a plain well around the main menu.
  p.Fill(4, 0, 23, 79, kShadeLight, kBlueLight);
  p.Fill(5, 22, 19, 57, ' ', kBlueGrey);
  p.Box(5, 22, 19, 57, kSingle, kBlueLight);

  // Key hints, row 24.
  p.Fill(24, 0, 24, 79, ' ', kHintText);
  struct Hint {
    std::string key;
    std::string_view text;
  };
  // The braces make a string of the two arrow characters; parentheses would read the first as a
  // repeat count.
  const Hint hints[] = {
      {std::string{static_cast<char>(kArrowUp), static_cast<char>(kArrowDown)}, "Move"},
      {"Enter", "Choose"},
      {"Esc", "Leave"},
      {"F10", "Finish"},
      {"F2", "Memory"},
  };
  int width = 0;
  // Each hint takes its key, one blank, its text and a gap of four. Without the last gap that is
  // 63 cells, so the bar starts at (80 - 63) / 2 = 8. The drawing loop must advance by the same
  // amounts to stay centred.
  for (const Hint& h : hints) width += static_cast<int>(h.key.size() + 1 + h.text.size()) + 4;
  width -= 4;
  int col = (80 - width) / 2;
  for (const Hint& h : hints) {
    p.Text(24, col, h.key, kHintKey);
    col += static_cast<int>(h.key.size()) + 1;
    p.Text(24, col, h.text, kHintText);
    col += static_cast<int>(h.text.size()) + 4;
  }
  return s;
}

Screen DesignStatScreen() {
  Screen s;
  Painter p(&s);
  p.Fill(0, 0, 24, 79, ' ', kBlueWhite);
  p.Box(0, 0, 24, 79, kDouble, kBlueWhite);
  {
    const std::string_view t = "TWIN Db MatchFinder - Check Statistics";
    p.Title(0, 1 + (78 - static_cast<int>(t.size() + 4)) / 2, t, kBlueWhite, kBlueYellow);
  }

  // Rule under the file and field rows, with the pair headings on it.
  p.Char(4, 0, kDoubleLeftTee, kBlueWhite);
  p.HRule(4, 1, 78, kBlueWhite);
  p.Char(4, 79, kDoubleRightTee, kBlueWhite);
  p.Char(4, 41, kTeeDown, kBlueWhite);
  p.Title(4, 2, "Times", kBlueWhite, kBlueYellow);
  p.Title(4, 43, "Pair", kBlueWhite, kBlueYellow);
  // The blanks at both ends interrupt the rule. The word itself starts at 54, above the record
  // numbers; "Hits" lands at 70, where the slot table writes the same label again.
  p.Text(4, 53, " Record No. ", kBlueYellow);
  p.Text(4, 69, " Hits ", kBlueYellow);

  // Vertical rule between the settings and the counts, with its joints.
  for (int r = 5; r <= 20; ++r) p.Char(r, 41, kBar, kBlueWhite);
  // Right-hand section rules.
  for (int row : {8, 12}) {
    // This tee overwrites the vertical bar and needs it drawn first. The left-hand rules use other
    // rows, so column 41 never needs a cross.
    p.Char(row, 41, kTeeRight, kBlueWhite);
    p.HRule(row, 42, 78, kBlueWhite);
    p.Char(row, 79, kDoubleRightTee, kBlueWhite);
  }
  p.Title(8, 43, "Records", kBlueWhite, kBlueYellow);
  p.Title(12, 43, "Duplicates", kBlueWhite, kBlueYellow);
  // Left-hand section rules.
  for (int row : {9, 15}) {
    p.Char(row, 0, kDoubleLeftTee, kBlueWhite);
    p.HRule(row, 1, 40, kBlueWhite);
    p.Char(row, 41, kTeeLeft, kBlueWhite);
  }
  p.Title(9, 2, "Settings", kBlueWhite, kBlueYellow);
  p.Title(15, 2, "Keys", kBlueWhite, kBlueYellow);
  p.Text(17, 3, "Esc", kBlueYellow);
  p.Text(17, 8, "stop the check", kBlueCyan);
  p.Text(18, 3, "F10", kBlueYellow);
  p.Text(18, 8, "switch to the progress box", kBlueCyan);

  // Column headings and rules of the duplicate counts.
  p.Text(14, 59, "Found", kBlueYellow);
  p.Text(14, 69, "Percent", kBlueYellow);
  p.HRule(18, 55, 63, kBlueWhite);
  p.HRule(18, 67, 75, kBlueWhite);

  // Bottom section: release and progress bar.
  p.Char(21, 0, kDoubleLeftTee, kBlueWhite);
  p.HRule(21, 1, 78, kBlueWhite);
  p.Char(21, 79, kDoubleRightTee, kBlueWhite);
  p.Char(21, 41, kTeeUp, kBlueWhite);
  p.Title(21, 15, "Progress", kBlueWhite, kBlueYellow);
  // The bar spans columns 15 to 65. Its middle is 40, the centre of "50%" starting at 39, and
  // "100%" ends at 65. The "0%" comes from the slot table.
  p.Text(22, 26, "25%", kBlueCyan);
  p.Text(22, 39, "50%", kBlueCyan);
  p.Text(22, 52, "75%", kBlueCyan);
  p.Text(22, 62, "100%", kBlueCyan);
  // The end caps sit just outside the bar's slot, so the blanking below does not erase them.
  p.Char(23, 14, kHalfRight, kBlueCyan);
  p.Char(23, 66, kHalfLeft, kBlueCyan);

  // The labels (and column headings) of every value position.
  for (const StatSlot& slot : kStatSlots) {
    // A label on a row above its value counts as a column heading and gets the heading colour. The
    // next line takes out two that stand above their values but are plain labels.
    uint8_t attr = slot.label_row < slot.row ? kBlueYellow : kBlueCyan;
    if (slot.label == "0%" || slot.label == "Release") attr = kBlueCyan;
    p.Text(slot.label_row, slot.label_col, slot.label, attr);
  }
  // Value cells are blank (nothing above has been drawn there).
  for (const StatSlot& slot : kStatSlots) {
    // The widest slots end at 13 + 66 - 1 = 78. The limit keeps a wider one from erasing the frame
    // at column 79.
    int last = std::min(slot.col + slot.width - 1, 78);
    p.Fill(slot.row, slot.col, slot.row, last, ' ', kBlueWhite);
  }
  return s;
}

std::string ScreenToImage(const Screen& screen) {
  std::string image;
  image.reserve(kScreenImageBytes);
  for (const Cell& c : screen.cells()) {
    image.push_back(static_cast<char>(c.ch));
    image.push_back(static_cast<char>(c.attr));
  }
  return image;
}

bool ImageToScreen(std::string_view image, Screen* screen) {
  if (image.size() != kScreenImageBytes) return false;
  for (int r = 0; r < Screen::kRows; ++r) {
    for (int c = 0; c < Screen::kCols; ++c) {
      // Two bytes a cell: row 1, column 2 is cell 82, with its character at byte 164 and its
      // attribute at 165.
      size_t i = 2 * static_cast<size_t>(r * Screen::kCols + c);
      screen->Put(r, c, static_cast<uint8_t>(image[i]), static_cast<uint8_t>(image[i + 1]));
    }
  }
  return true;
}

// Characters and attributes are searched alike. The result depends on the names given to
// DesignBackgroundScreen too, since their text becomes part of the image.
bool ImageFitsMemo(std::string_view image) { return image.find('\x1A') == std::string_view::npos; }

}  // namespace twin
