// The terminal display: shows the screen grid through a renderer on a
// TtyDevice, one write per frame, at most about 30 unforced frames a second.
// Also tells from the environment what kind of terminal it is talking to.
#ifndef TWIN_PLATFORM_TERM_DISPLAY_H_
#define TWIN_PLATFORM_TERM_DISPLAY_H_

#include <cstdint>
#include <string>

#include "platform/core/clock.h"
#include "platform/core/host.h"
#include "platform/core/screen.h"
#include "platform/term/renderer.h"
#include "platform/term/tty.h"

namespace twin {

class TerminalDisplay {
 public:
  static constexpr int64_t kFrameIntervalMs = 33;

  // Reads the terminal's size at once; `tty` and `clock` must outlive it.
  TerminalDisplay(TtyDevice* tty, Clock* clock, RenderOptions options);
  TerminalDisplay(const TerminalDisplay&) = delete;
  TerminalDisplay& operator=(const TerminalDisplay&) = delete;

  // Shows `screen`. Unforced: nothing when the grid has not changed, and
  // nothing when the last frame went out less than kFrameIntervalMs ago.
  void Present(const Screen& screen, bool force);
  // The terminal was resized: reads its size; the next frame repaints all.
  void Resized();
  // The terminal was given away and taken again (a stop and continue): its
  // size, its cursor and every cell are unknown; the next frame repaints all.
  void Retaken();
  // One BEL byte.
  void Bell();

  int rows() const { return rows_; }
  int cols() const { return cols_; }

 private:
  TtyDevice* tty_;
  Clock* clock_;
  Renderer renderer_;
  std::string frame_;
  int rows_ = Screen::kRows, cols_ = Screen::kCols;
  bool presented_ = false;  // a frame has gone out since the last resize
  uint64_t shown_version_ = 0;
  int64_t last_frame_ms_ = 0;
};

// What the environment says about the terminal.
struct TerminalKind {
  int display_type = 8;  // 8 colour VGA, 7 monochrome VGA
  RenderOptions render;
};
// From NO_COLOR, TWIN_MONO, TERM (monochrome types: dumb, vt52, vt100 and
// the other DEC terminals, names ending in -m or -mono), the locale
// (LC_ALL, LC_CTYPE, LANG: UTF-8 or not) and TWIN_CHARSET (utf8, dec or
// ascii, to override the locale).
TerminalKind JudgeTerminal(Host* host);
// The display type of a headless run: monochrome only with NO_COLOR or
// TWIN_MONO=1 (TERM and the locale say nothing about a run without terminal).
int HeadlessDisplayType(Host* host);

}  // namespace twin

#endif  // TWIN_PLATFORM_TERM_DISPLAY_H_
