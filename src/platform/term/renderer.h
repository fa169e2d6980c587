// The renderer: turns the screen grid into the bytes that bring a terminal
// from what it shows to what the grid holds. It keeps a copy of what the
// terminal shows, sends only the cells that differ, colour codes only when
// they change, and no cursor move between consecutive cells. It produces
// bytes only; TerminalDisplay writes them.
#ifndef TWIN_PLATFORM_TERM_RENDERER_H_
#define TWIN_PLATFORM_TERM_RENDERER_H_

#include <array>
#include <cstdint>
#include <string>

#include "platform/core/screen.h"

namespace twin {

enum class TermCharset {
  kUtf8,         // characters as UTF-8
  kDecGraphics,  // ASCII, box characters from the terminal's line-drawing set
  kAscii,        // ASCII stand-ins only
};

enum class CursorStyle {
  kDecscusr,      // xterm and most others: ESC [ n SP q
  kLinuxConsole,  // the Linux console: ESC [ ? n c
};

struct RenderOptions {
  TermCharset charset = TermCharset::kUtf8;
  bool color = true;  // false: monochrome attributes (underline, bright, reverse)
  CursorStyle cursor_style = CursorStyle::kDecscusr;
};

class Renderer {
 public:
  explicit Renderer(RenderOptions options) : options_(options) {}

  // Appends to `out` the bytes for one frame on a terminal of rows x cols.
  // Appends nothing when the terminal already shows the grid. A terminal
  // smaller than the grid gets a short notice instead.
  void Frame(const Screen& screen, int rows, int cols, std::string* out);

  // What the terminal shows is no longer known (start, resize): the next
  // frame clears it and draws every cell.
  void Invalidate() { valid_ = false; }
  // The terminal was handed to another program and taken back with its
  // cursor hidden and its shape reset, on a fresh alternate screen: as
  // Invalidate(), and the cursor's state and the notice of a window too
  // small are sent again too.
  void Forget() {
    valid_ = false;
    cursor_shown_ = false;
    shape_ = -1;
    notice_rows_ = notice_cols_ = -1;
  }

  const RenderOptions& options() const { return options_; }

 private:
  void DrawNotice(int rows, int cols, std::string* out);
  void MoveTo(int row, int col, std::string* out);
  void SetAttr(uint8_t attr, std::string* out);
  void PutGlyph(uint8_t ch, uint8_t attr, std::string* out);
  void SetCharset(bool graphics, std::string* out);

  RenderOptions options_;
  std::array<Cell, Screen::kRows * Screen::kCols> shown_{};
  bool valid_ = false;
  int notice_rows_ = -1, notice_cols_ = -1;  // size the notice was drawn for
  int attr_ = -1;                            // attribute set on the terminal; -1 unknown
  int row_ = -1, col_ = -1;                  // terminal cursor; -1 unknown
  bool cursor_shown_ = false;                // the terminal's cursor is visible
  int shape_ = -1;                           // cursor shape set; -1 never set
  bool graphics_ = false;                    // line-drawing set selected
};

// The ANSI colour number (0-7) of a PC colour (0-7): PC 1 is blue, ANSI 1 red.
int PcToAnsiColor(int pc);

}  // namespace twin

#endif  // TWIN_PLATFORM_TERM_RENDERER_H_
