/*
 * Draws the screen grid on a terminal and works out from environment variables how it should be
 * drawn. JudgeTerminal fills a RenderOptions, the type a TerminalDisplay hands to its renderer
 * when built. Present has the renderer append a frame's bytes to frame_ and writes them in one
 * call. Resized and Retaken clear presented_, so the next Present skips neither for an unchanged
 * version nor for the frame interval.
 */
#include "platform/term/display.h"

#include <algorithm>
#include <cctype>

namespace twin {
namespace {

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

bool EndsWith(const std::string& s, std::string_view tail) {
  // The size test comes first because the subtraction would wrap around for a string shorter than
  // the tail.
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

bool MonoSettings(Host* host) {
  auto no_color = host->GetEnv("NO_COLOR");
  if (no_color && !no_color->empty()) return true;
  auto mono = host->GetEnv("TWIN_MONO");
  return mono && *mono == "1";
}

// Terminal types that show fewer than 8 colours.
bool MonoTerm(const std::string& term) {
  if (term.empty() || term == "dumb") return true;
  static constexpr std::string_view kMono[] = {"vt52",  "vt100", "vt102", "vt220",
                                               "vt320", "vt420", "vt510"};
  for (std::string_view m : kMono) {
    if (term == m) return true;
    // Requiring the '-' lets "vt100-am" match vt100 but not "vt1000".
    if (term.size() > m.size() && term.compare(0, m.size(), m) == 0 && term[m.size()] == '-')
      return true;  // vt100-am, vt220-8bit, ...
  }
  return EndsWith(term, "-m") || EndsWith(term, "-mono");
}

bool Utf8Locale(Host* host) {
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    auto v = host->GetEnv(name);
    // The first variable that is set and not empty decides alone: LC_ALL=C with LANG=en_US.UTF-8
    // gives false.
    if (!v || v->empty()) continue;
    std::string l = Lower(*v);
    return l.find("utf-8") != std::string::npos || l.find("utf8") != std::string::npos;
  }
  return false;  // the C locale
}

}  // namespace

TerminalDisplay::TerminalDisplay(TtyDevice* tty, Clock* clock, RenderOptions options)
    : tty_(tty), clock_(clock), renderer_(options) {
  Resized();
}

void TerminalDisplay::Resized() {
  int rows = 0, cols = 0;
  // If the size can't be read, the previous one stays, at first the grid's own size.
  if (tty_->Size(&rows, &cols)) {
    rows_ = rows;
    cols_ = cols;
  }
  renderer_.Invalidate();
  presented_ = false;
}

void TerminalDisplay::Retaken() {
  renderer_.Forget();
  Resized();
}

void TerminalDisplay::Present(const Screen& screen, bool force) {
  if (!force) {
    if (presented_ && screen.version() == shown_version_) return;
    int64_t now = clock_->NowMs();
    // A frame skipped here leaves shown_version_ old, so a later call still sends the change:
    // after a frame at 100 ms, a call at 120 is skipped and one at 133 draws.
    if (presented_ && now - last_frame_ms_ < kFrameIntervalMs) return;
    last_frame_ms_ = now;
  } else {
    last_frame_ms_ = clock_->NowMs();
  }
  frame_.clear();
  renderer_.Frame(screen, rows_, cols_, &frame_);
  shown_version_ = screen.version();
  presented_ = true;
  if (!frame_.empty()) tty_->Write(frame_);
}

void TerminalDisplay::Bell() { tty_->Write("\a"); }

TerminalKind JudgeTerminal(Host* host) {
  TerminalKind kind;
  std::string term = Lower(host->GetEnv("TERM").value_or(""));
  bool mono_term = MonoTerm(term);
  kind.display_type = MonoSettings(host) || mono_term ? 7 : 8;
  kind.render.color = kind.display_type == 8;
  bool dec_graphics = term != "dumb" && term != "vt52" && !term.empty();
  // A UTF-8 locale outranks TERM, even "dumb".
  kind.render.charset = Utf8Locale(host) ? TermCharset::kUtf8
                        : dec_graphics   ? TermCharset::kDecGraphics
                                         : TermCharset::kAscii;
  // An unknown value matches none of the tests below and keeps the choice made above.
  std::string charset = Lower(host->GetEnv("TWIN_CHARSET").value_or(""));
  if (charset == "utf8" || charset == "utf-8") kind.render.charset = TermCharset::kUtf8;
  if (charset == "dec") kind.render.charset = TermCharset::kDecGraphics;
  if (charset == "ascii") kind.render.charset = TermCharset::kAscii;
  kind.render.cursor_style = term == "linux" || term.compare(0, 6, "linux-") == 0
                                 ? CursorStyle::kLinuxConsole
                                 : CursorStyle::kDecscusr;
  return kind;
}

int HeadlessDisplayType(Host* host) { return MonoSettings(host) ? 7 : 8; }

}  // namespace twin
