/*
 * Translates a printer status byte into a small result and prints the screen as text lines. The
 * box character choice is kept in the Printer, so setting it with PRTSC affects later prints
 * through the same object. A printed cell passes through PrintableGlyph and then, if chosen,
 * PlainBoxChar.
 */
#include "util/printer_fn.h"

#include "platform/fs/dos_kit.h"

#include <string>

namespace twin {
namespace {

// What a screen cell prints as when its character is a control code.
uint8_t PrintableGlyph(uint8_t ch) {
  switch (ch) {
    case 24:
    case 30:
      return '^';
    case 25:
    case 31:
      return 'v';
    case 16:
    case 26:
      return '>';
    case 17:
    case 27:
      return '<';
    default:
      return (ch < 32 || ch == 127) ? ' ' : ch;
  }
}

}  // namespace

int PrinterResultFromStatusByte(int status_byte) {
  switch (status_byte) {
    case 0x90:
      return 0;
    case 0x18:
      return 1;
    case 0xC8:
      return 2;
    case 0x38:
      return 3;
    case 0x30:
      return 4;
    default:
      return -1;
  }
}

int PRNSTATUS(Printer& printer, int port) {
  if (port < 1 || port > 3) return -1;
  return PrinterResultFromStatusByte(printer.StatusByte());
}

// The exact tests must come before the 180 to 218 range, which contains 186, 196 and 205: 205
// gives '=', while 201 falls through to '+'.
uint8_t PlainBoxChar(uint8_t ch) {
  if (ch == 179 || ch == 186) return '|';
  if (ch == 196) return '-';
  if (ch == 205) return '=';
  if (ch >= 180 && ch <= 218) return '+';
  if ((ch >= 176 && ch <= 178) || (ch >= 219 && ch <= 223) || ch == 254) return '#';
  return ch;
}

bool PRTSC(Printer& printer, const Screen& screen, std::string_view mode) {
  if (KitWord(mode, "xlat")) {
    printer.set_plain_box_chars(true);
    return true;
  }
  if (KitWord(mode, "off")) {
    printer.set_plain_box_chars(false);
    return true;
  }
  if (!mode.empty()) return true;
  bool plain = printer.plain_box_chars();
  for (int row = 0; row < Screen::kRows; ++row) {
    std::string line;
    for (int col = 0; col < Screen::kCols; ++col) {
      uint8_t ch = PrintableGlyph(screen.Get(row, col).ch);
      if (plain) ch = PlainBoxChar(ch);
      line.push_back(static_cast<char>(ch));
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    // An all-blank row is still sent, as an empty line, so the rows keep their places. A refusal
    // stops the print with the earlier rows already sent.
    if (!printer.NewLineText(line)) return false;
  }
  return true;
}

}  // namespace twin
