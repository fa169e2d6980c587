/*
 * Builds the bytes of a frame by comparing the wanted cells with shown_. For a changed cell, Frame
 * calls MoveTo and then PutGlyph, which goes through SetAttr and, outside UTF-8, SetCharset. These
 * helpers append bytes only when the request differs from the tracked state (row_, col_, attr_,
 * graphics_), then update that state. The output must therefore reach the terminal complete and in
 * order, because the records change as the bytes are made. A window smaller than the grid goes to
 * DrawNotice with valid_ cleared, so the next frame that fits is drawn in full.
 */
#include "platform/term/renderer.h"

#include <algorithm>

#include "platform/core/cp437.h"

namespace twin {
namespace {

void AppendNumber(std::string* out, int n) { out->append(std::to_string(n)); }

// Monochrome attributes as a monochrome VGA shows them.
struct MonoStyle {
  bool bright = false, underline = false, reverse = false, blink = false, hidden = false;
  bool operator==(const MonoStyle&) const = default;
};

// Brightness and blink are read apart from the colour pair: 0x70 is reverse, 0x01 underline, 0x00
// hidden, and 0x09 bright and underlined.
MonoStyle MonoOf(uint8_t attr) {
  int fg = attr & 0x07, bg = (attr >> 4) & 0x07;
  MonoStyle s;
  s.blink = (attr & 0x80) != 0;
  s.bright = (attr & 0x08) != 0;
  if (bg == 7 && fg == 0) {
    s.reverse = true;
  } else if (fg == 0 && bg == 0) {
    s.hidden = true;
  } else if (fg == 1 && bg == 0) {
    s.underline = true;
  }
  return s;
}

}  // namespace

int PcToAnsiColor(int pc) {
  // The table swaps bits 0 and 2, so 3 (011) becomes 6 (110). The mask lets SetAttr pass a
  // foreground of 0 to 15.
  static constexpr int kMap[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return kMap[pc & 7];
}

void Renderer::MoveTo(int row, int col, std::string* out) {
  if (row == row_ && col == col_) return;
  out->append("\x1b[");
  AppendNumber(out, row + 1);
  out->push_back(';');
  AppendNumber(out, col + 1);
  out->push_back('H');
  row_ = row;
  col_ = col;
}

void Renderer::SetAttr(uint8_t attr, std::string* out) {
  if (attr_ == attr) return;
  if (!options_.color) {
    MonoStyle want = MonoOf(attr);
    // Different attributes can look alike in monochrome, such as 0x07 and 0x02; then only the
    // record changes.
    if (attr_ >= 0 && MonoOf(static_cast<uint8_t>(attr_)) == want) {
      attr_ = attr;
      return;
    }
    out->append("\x1b[0");
    if (want.bright) out->append(";1");
    if (want.underline) out->append(";4");
    if (want.blink) out->append(";5");
    if (want.reverse) out->append(";7");
    if (want.hidden) out->append(";8");
    out->push_back('m');
    attr_ = attr;
    return;
  }
  int fg = attr & 0x0F, bg = (attr >> 4) & 0x07;
  bool blink = (attr & 0x80) != 0;
  // The attributes differ here, so at least one part below is sent and the list is never empty,
  // which would mean a full reset. Going from 0x07 to 0x1E gives 93;44: bright 90 + 3, background
  // 40 + 4.
  out->append("\x1b[");
  bool first = true;
  auto sep = [&] {
    if (!first) out->push_back(';');
    first = false;
  };
  if (attr_ < 0) {
    out->push_back('0');
    first = false;
  }
  int old_fg = attr_ < 0 ? -1 : (attr_ & 0x0F);
  int old_bg = attr_ < 0 ? -1 : ((attr_ >> 4) & 0x07);
  bool old_blink = attr_ < 0 ? false : (attr_ & 0x80) != 0;
  if (fg != old_fg) {
    sep();
    AppendNumber(out, ((fg & 8) ? 90 : 30) + PcToAnsiColor(fg));
  }
  if (bg != old_bg) {
    sep();
    AppendNumber(out, 40 + PcToAnsiColor(bg));
  }
  if (blink != old_blink) {
    sep();
    out->append(blink ? "5" : "25");
  }
  out->push_back('m');
  attr_ = attr;
}

void Renderer::SetCharset(bool graphics, std::string* out) {
  if (graphics == graphics_) return;
  out->append(graphics ? "\x1b(0" : "\x1b(B");
  graphics_ = graphics;
}

void Renderer::PutGlyph(uint8_t ch, uint8_t attr, std::string* out) {
  SetAttr(attr, out);
  if (options_.charset == TermCharset::kUtf8) {
    AppendUtf8(out, Cp437Glyph(ch));
    return;
  }
  FallbackGlyph g = Cp437Fallback(ch, options_.charset == TermCharset::kDecGraphics);
  // The set must be switched before the byte goes out, because the same byte is a letter in one
  // set and a box piece in the other.
  SetCharset(g.line_drawing, out);
  out->push_back(g.ch);
}

void Renderer::DrawNotice(int rows, int cols, std::string* out) {
  if (notice_rows_ == rows && notice_cols_ == cols) return;
  notice_rows_ = rows;
  notice_cols_ = cols;
  SetCharset(false, out);
  out->append("\x1b[0m\x1b[?25l\x1b[H\x1b[2J");
  attr_ = -1;
  cursor_shown_ = false;
  const std::string lines[] = {
      "Please enlarge the window",
      "to at least 80 x 25",
      "(now " + std::to_string(cols) + " x " + std::to_string(rows) + ")",
  };
  int row = 0;
  for (const std::string& line : lines) {
    if (row >= rows) break;
    row_ = col_ = -1;
    MoveTo(row++, 0, out);
    // Cutting the line to the window's width keeps it from wrapping onto the next row.
    out->append(line.substr(0, static_cast<size_t>(std::max(cols, 0))));
  }
  row_ = col_ = -1;
}

void Renderer::Frame(const Screen& screen, int rows, int cols, std::string* out) {
  if (rows < Screen::kRows || cols < Screen::kCols) {
    valid_ = false;
    DrawNotice(rows, cols, out);
    return;
  }
  // Forgetting the notice size makes a later shrink to that same size draw the notice again.
  notice_rows_ = notice_cols_ = -1;
  bool full = !valid_;
  if (full) {
    SetCharset(false, out);
    // The attributes are reset before the clear, because many terminals fill erased cells with the
    // current background.
    out->append("\x1b[0m\x1b[H\x1b[2J");
    attr_ = -1;
    row_ = col_ = -1;
  }
  const auto& cells = screen.cells();
  bool hid = false;
  for (int r = 0; r < Screen::kRows; ++r) {
    for (int c = 0; c < Screen::kCols; ++c) {
      const Cell& want = cells[r * Screen::kCols + c];
      Cell& have = shown_[r * Screen::kCols + c];
      if (!full && have == want) continue;
      if (cursor_shown_ && !hid) {
        out->append("\x1b[?25l");  // no cursor flying over the drawing
        cursor_shown_ = false;
        hid = true;
      }
      MoveTo(r, c, out);
      PutGlyph(want.ch, want.attr, out);
      have = want;
      // After the last column the terminal's cursor position is its own
      // business (pending wrap); the next cell moves explicitly.
      if (++col_ >= Screen::kCols) row_ = col_ = -1;
    }
  }
  valid_ = true;
  SetCharset(false, out);

  // A cursor position outside the grid is treated like a hidden cursor.
  bool want_cursor =
      screen.cursor_visible() && Screen::InRange(screen.cursor_row(), screen.cursor_col());
  if (want_cursor) {
    MoveTo(screen.cursor_row(), screen.cursor_col(), out);
    int shape = static_cast<int>(screen.cursor_shape());
    // The shape is sent only on a change and only while the cursor is wanted; its value indexes
    // the three-entry tables below.
    if (shape != shape_) {
      if (options_.cursor_style == CursorStyle::kLinuxConsole) {
        // 2 underline, 4 lower half, 8 full block.
        static constexpr const char* kLinux[] = {"\x1b[?2c", "\x1b[?4c", "\x1b[?8c"};
        out->append(kLinux[shape]);
      } else {
        // Blinking, as a PC's cursor: 3 underline, 1 block (no half block).
        static constexpr const char* kDec[] = {"\x1b[3 q", "\x1b[1 q", "\x1b[1 q"};
        out->append(kDec[shape]);
      }
      shape_ = shape;
    }
    if (!cursor_shown_) {
      out->append("\x1b[?25h");
      cursor_shown_ = true;
    }
  } else if (cursor_shown_) {
    out->append("\x1b[?25l");
    cursor_shown_ = false;
  }
}

}  // namespace twin
