/*
 * Shows a run-time error in a window and turns the user's pick into an ErrorChoice.
 * ShowErrorWindow first logs the error through ErrorLogLine and AppendLog, then saves the screen,
 * draws the box and its text, and waits in MenuTo. The colour and wrap settings it changes in the
 * shared Ui, and the screen, are put back before the pick is translated. Saving has to come before
 * the first drawing, or the window would be saved as part of the screen.
 */
#include "platform/ui/errorwin.h"

#include <fcntl.h>

#include <cstdio>
#include <vector>

#include "platform/core/screen.h"
#include "platform/ui/guide.h"
#include "platform/ui/menu.h"

namespace twin {
namespace {

// The window: rows 7 to 17, columns 9 to 70.
constexpr int kTop = 7, kLeft = 9, kBottom = 17, kRight = 70;
constexpr int kTextCol = kLeft + 2;
// This makes 58 characters, columns 11 to 68, and leaves one blank column inside each border.
constexpr int kTextWidth = kRight - kLeft - 3;

const ScreenGuide& ErrorGuide() {
  static const ScreenGuide g{
      "Run-time Error",
      {{"\x1B\x1A", "Move"}, {"Enter", "Choose"}, {"Esc", "Break"}},
      {
          "An operation failed that the program cannot settle by itself: a",
          "write the disk refused, a damaged table, an expression that cannot",
          "be evaluated, a printer that refused its output. The window says",
          "what failed and on which file; the error is added to PS_ERROR.LOG.",
          "",
          "  Retry         runs the failed operation again",
          "  Ignore        goes on past the failed operation",
          "  Break         gives up the piece of work it belongs to",
          "  Quit          ends the program through its normal shutdown",
          "  PRINTER.TXT   (a printer refusal) writes the printer output to",
          "                that file in the current directory",
          "",
          "Left, Right    move the highlight (round from the last to the first)",
          "Enter          takes the highlighted choice",
          "a letter       takes the choice that begins with it",
          "Esc            is Break",
      }};
  return g;
}

std::string Printable(std::string_view s, char replacement) {
  std::string out(s);
  for (char& c : out) {
    // The cast keeps bytes from 128 up, which are negative where char is signed, from being taken
    // for control characters. One byte replaces one byte, so the length does not change.
    if (static_cast<unsigned char>(c) < 32) c = replacement;
  }
  return out;
}

// The screen cells and cursor, to be put back as they were.
struct SavedScreen {
  std::vector<Cell> cells;
  int row = 0, col = 0;
  bool visible = true;
  CursorShape shape = CursorShape::kUnderline;

  explicit SavedScreen(const Screen& s)
      : cells(s.cells().begin(), s.cells().end()),
        row(s.cursor_row()),
        col(s.cursor_col()),
        visible(s.cursor_visible()),
        shape(s.cursor_shape()) {}
  void Restore(Screen* s) const {
    for (int r = 0; r < Screen::kRows; ++r) {
      for (int c = 0; c < Screen::kCols; ++c) {
        const Cell& cell = cells[r * Screen::kCols + c];
        s->Put(r, c, cell.ch, cell.attr);
      }
    }
    s->SetCursor(row, col);
    s->SetCursorShape(shape);
    s->SetCursorVisible(visible);
  }
};

void DrawBox(Screen* s, uint8_t attr) {
  for (int r = kTop; r <= kBottom; ++r) {
    for (int c = kLeft; c <= kRight; ++c) {
      uint8_t ch = ' ';
      bool top = r == kTop, bottom = r == kBottom, left = c == kLeft, right = c == kRight;
      if ((top || bottom) && !left && !right) ch = 205;  // ═
      if ((left || right) && !top && !bottom) ch = 186;  // ║
      if (top && left) ch = 201;                         // ╔
      if (top && right) ch = 187;                        // ╗
      if (bottom && left) ch = 200;                      // ╚
      if (bottom && right) ch = 188;                     // ╝
      s->Put(r, c, ch, attr);
    }
  }
}

// Cuts text into lines of at most width characters, at blanks when it can.
std::vector<std::string> Wrap(const std::string& text, size_t width, size_t max_lines) {
  std::vector<std::string> lines;
  std::string_view rest = text;
  while (!rest.empty() && lines.size() < max_lines) {
    while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    if (rest.empty()) break;
    if (rest.size() <= width) {
      lines.emplace_back(rest);
      break;
    }
    // One character more than width is searched, so a word that ends exactly at the limit stays
    // whole: with width 5, "abcde fg" is cut at 5 into "abcde".
    size_t cut = rest.substr(0, width + 1).rfind(' ');
    // A word longer than the line is cut at width. A cut of 0 would not shorten rest.
    if (cut == std::string_view::npos || cut == 0) cut = width;
    lines.emplace_back(rest.substr(0, cut));
    rest.remove_prefix(cut);
  }
  if (!rest.empty() && lines.size() == max_lines) {
    std::string& last = lines.back();
    std::string_view tail = rest;
    while (!tail.empty() && tail.front() == ' ') tail.remove_prefix(1);
    if (!tail.empty()) {
      if (last.size() + 3 > width) last.resize(width - 3);
      last += "...";
    }
  }
  return lines;
}

// A file name that does not fit keeps its end, which names the file.
std::string FitPath(const std::string& path, size_t width) {
  if (path.size() <= width) return path;
  // The result is exactly width characters: with width 52, a path of 60 keeps its last 49 after
  // the dots. width must be at least 3.
  return "..." + path.substr(path.size() - (width - 3));
}

bool AppendLog(Host* host, const std::string& path, const std::string& line) {
  int fd = -1;
  if (!host->Open(path, O_WRONLY | O_CREAT | O_APPEND, &fd, 0644).ok()) return false;
  std::string data = line + "\n";
  size_t done = 0;
  while (done < data.size()) {
    size_t put = 0;
    // A write may take only part of the data, so the loop goes on from done; one that takes
    // nothing ends it, or it would never finish.
    if (!host->Write(fd, data.data() + done, data.size() - done, &put).ok() || put == 0) break;
    done += put;
  }
  // Close comes first in the test so that it runs even after a failed write. Its own failure also
  // counts as a log that was not written.
  bool ok = host->Close(fd).ok() && done == data.size();
  return ok;
}

}  // namespace

// With subsystem DBF, code 5, operation WRITE and file A.DBF, the part after the time reads "DBF/5
// WRITE: message [A.DBF]". An empty operation or file name drops out with its punctuation.
std::string ErrorLogLine(const LocalTime& t, const RunError& e) {
  char stamp[40];
  std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day,
                t.hour, t.minute, t.second);
  // Appended piece by piece: GCC 12 at -O3 reports a false overlap inside
  // std::string for a literal put in front of a temporary (GCC bug 105651).
  std::string line = stamp;
  line += ' ';
  line += Printable(e.subsystem.empty() ? "?" : e.subsystem, '?');
  line += '/';
  line += std::to_string(e.code);
  if (!e.operation.empty()) {
    line += ' ';
    line += Printable(e.operation, '?');
  }
  line += ": ";
  line += Printable(e.message, '?');
  if (!e.filename.empty()) {
    line += " [";
    line += Printable(e.filename, '?');
    line += ']';
  }
  return line;
}

ErrorChoice ShowErrorWindow(Ui& ui, Host* host, const std::string& log_path,
                            const RunError& error) {
  // Stays true when no log is wanted, so the notice in the window appears only for a log that was
  // asked for and failed. The log is written before the window waits for a key.
  bool logged = true;
  if (!log_path.empty()) {
    logged = host != nullptr && AppendLog(host, log_path, ErrorLogLine(ui.clock->Now(), error));
  }

  Screen* s = ui.screen;
  SavedScreen saved(*s);
  const bool color = ui.is_color();
  const uint8_t attr = color ? 0x4F : 0x70;
  DrawBox(s, attr);
  ui.last_box =
      DrawnBox{true, kTop, kLeft, kBottom, kRight, {201, 205, 187}, {200, 205, 188}, attr};
  s->PutText(kTop, kLeft + 2, "[ Run-time Error ]", attr);
  s->SetCursorVisible(false);

  // The text fills rows 9 to 13 at most: one heading, two message lines, the file and the printer
  // hint. The prompts stand on row 14, so another line here would run into them.
  int row = kTop + 2;
  std::string head =
      "Subsystem: " + Printable(error.subsystem.empty() ? "?" : error.subsystem, ' ') +
      "   Code: " + std::to_string(error.code);
  if (!error.operation.empty()) head += "   Operation: " + Printable(error.operation, ' ');
  s->PutText(row++, kTextCol, head.substr(0, kTextWidth), attr);
  for (const std::string& line : Wrap(Printable(error.message, ' '), kTextWidth, 2)) {
    s->PutText(row++, kTextCol, line, attr);
  }
  if (!error.filename.empty()) {
    s->PutText(row++, kTextCol, "File: " + FitPath(Printable(error.filename, ' '), kTextWidth - 6),
               attr);
  }
  if (error.printer_refused) {
    s->PutText(row++, kTextCol, "PRINTER.TXT sends the printer's output to that file.", attr);
  }
  if (!logged)
    s->PutText(kBottom - 1, kTextCol, "(The error could not be written to the log.)", attr);

  // The order fixes the numbers tested in the switch below. PRINTER.TXT goes last so that the
  // other four keep theirs.
  std::vector<MenuPrompt> prompts = {{kBottom - 3, kTextCol, " Retry "},
                                     {kBottom - 3, kTextCol + 9, " Ignore "},
                                     {kBottom - 3, kTextCol + 19, " Break "},
                                     {kBottom - 3, kTextCol + 28, " Quit "}};
  if (error.printer_refused) prompts.push_back({kBottom - 3, kTextCol + 36, " PRINTER.TXT "});

  const ColorState old_color = ui.color;
  // The first pair parses to the same byte as attr: W+ is 15 and R is 4, which gives 0x4F, and N/W
  // gives 0x70.
  ui.color.Set(color ? "W+/R,N/W" : "N/W,W+/N");
  bool old_wrap = ui.wrap;
  ui.wrap = true;
  int pick = 0;
  {
    // The inner block destroys the guide scope before the settings and the screen are put back.
    GuideScope guide(ui, ErrorGuide());
    pick = MenuTo(ui, prompts, 1);
  }
  ui.wrap = old_wrap;
  ui.color = old_color;
  saved.Restore(s);

  switch (pick) {
    case 1:
      return ErrorChoice::kRetry;
    case 2:
      return ErrorChoice::kIgnore;
    case 4:
      return ErrorChoice::kQuit;
    case 5:
      return ErrorChoice::kPrinterFile;
    default:  // Break, and Esc
      return ErrorChoice::kBreak;
  }
}

}  // namespace twin
