/*
 * Lays out and paints the key line on the bottom row and restores what was there when a screen
 * closes. A GuideScope pushes its guide, saves the row and draws through DrawKeyLine, which takes
 * its cells from LayOutKeyLine. Nested scopes share the guide stack and the covered flag in Ui.
 */
#include "platform/ui/guide.h"

namespace twin {
namespace {

constexpr int kRow = Screen::kRows - 1;
constexpr uint8_t kColourText = 0x30, kColourKey = 0x31;  // black, blue on cyan
constexpr uint8_t kMonoText = 0x07, kMonoKey = 0x0F;      // white, bright white on black

}  // namespace

std::string KeyName(int code) {
  switch (code) {
    case key::kEnter:
      return "Enter";
    case key::kEsc:
      return "Esc";
    case key::kTab:
      return "Tab";
    case key::kF1:
      return "F1";
    case key::kPgUp:
      return "PgUp";
    case key::kPgDn:
      return "PgDn";
    case key::kHome:
      return "Home";
    case key::kEnd:
      return "End";
    default:
      break;
  }
  std::string name;
  // Function key codes run downwards, hence the reversed range test: -1 gives "F2" and -9 gives
  // "F10".
  if (code <= key::kF2 && code >= key::kF10) {
    name = "F";
    name += std::to_string(1 - code);
  }
  return name;
}

std::vector<KeyLineCell> LayOutKeyLine(const Ui& ui, const ScreenGuide& guide) {
  std::vector<KeyHint> hints = guide.keys;
  if (guide.hot_keys && ui.keyboard != nullptr) {
    for (const Keyboard::HotKeyLabel& h : ui.keyboard->HotKeyLabels())
      hints.push_back({KeyName(h.code), h.label});
  }
  int width = 0;
  for (const KeyHint& h : hints) width += static_cast<int>(h.key.size() + 1 + h.does.size());
  const int gaps = hints.empty() ? 0 : static_cast<int>(hints.size()) - 1;
  // Three hints totalling 76 columns need 84 with gaps of 4 and 82 with 3, so the gap settles at 2
  // and the line starts at column 0. The gap stops at 1 even if the line is still too wide.
  int gap = 4;
  while (gap > 1 && width + gap * gaps > Screen::kCols) --gap;
  int col = (Screen::kCols - (width + gap * gaps)) / 2;
  if (col < 0) col = 0;
  std::vector<KeyLineCell> out;
  for (const KeyHint& h : hints) {
    out.push_back({col, h.key, true});
    col += static_cast<int>(h.key.size()) + 1;
    out.push_back({col, h.does, false});
    col += static_cast<int>(h.does.size()) + gap;
  }
  return out;
}

void DrawKeyLine(Ui& ui, const ScreenGuide& guide) {
  if (ui.key_line_covered) return;
  const bool colour = ui.is_color();
  const uint8_t text = colour ? kColourText : kMonoText;
  const uint8_t key_attr = colour ? kColourKey : kMonoKey;
  for (int c = 0; c < Screen::kCols; ++c) ui.screen->Put(kRow, c, ' ', text);
  for (const KeyLineCell& cell : LayOutKeyLine(ui, guide))
    ui.screen->PutText(kRow, cell.col, cell.text, cell.is_key ? key_attr : text);
}

GuideScope::GuideScope(Ui& ui, const ScreenGuide& guide)
    : ui_(ui), guide_(guide), covered_before_(ui.key_line_covered) {
  ui_.guides.push_back(&guide_);
  // Must precede Redraw(), which then neither saves nor draws the row.
  if (!guide_.key_line) ui_.key_line_covered = true;
  Redraw();
}

void GuideScope::Redraw() {
  if (ui_.key_line_covered) return;
  // Saves the row only once; a later Redraw() would otherwise capture the key line itself as the
  // background.
  if (!drawn_) {
    row_.clear();
    for (int c = 0; c < Screen::kCols; ++c) row_.push_back(ui_.screen->Get(kRow, c));
    drawn_ = true;
  }
  DrawKeyLine(ui_, guide_);
}

GuideScope::~GuideScope() {
  // Without a draw row_ is empty and must not be indexed.
  if (drawn_) {
    for (int c = 0; c < Screen::kCols; ++c)
      ui_.screen->Put(kRow, c, row_[static_cast<size_t>(c)].ch, row_[static_cast<size_t>(c)].attr);
  }
  // Scopes end in the reverse order of their start; the guide is on top.
  if (!ui_.guides.empty() && ui_.guides.back() == &guide_) ui_.guides.pop_back();
  ui_.key_line_covered = covered_before_;
}

}  // namespace twin
