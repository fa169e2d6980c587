// The printer functions of the program: the port status as the printer
// dialog asks for it, and the print of the whole screen.
#ifndef TWIN_UTIL_PRINTER_FN_H_
#define TWIN_UTIL_PRINTER_FN_H_

#include <cstdint>
#include <string_view>

#include "platform/core/screen.h"
#include "platform/fs/printer.h"

namespace twin {

// The PRNSTATUS result for a status byte, by exact comparison:
//   0x90 -> 0 ready, 0x18 -> 1 off line, 0xC8 -> 2 switched off,
//   0x38 -> 3 out of paper, 0x30 -> 4 not connected, anything else -> -1.
int PrinterResultFromStatusByte(int status_byte);

// PRNSTATUS: the status of port 1 to 3 (LPT1 to LPT3) translated as above;
// a port outside 1 to 3 gives -1 without asking the printer.
int PRNSTATUS(Printer& printer, int port = 1);

// The plain ASCII character printed for a code page 437 character while the
// screen print translates box characters: "|" for the vertical lines (179,
// 186), "-" and "=" for the single and double horizontal lines (196, 205),
// "+" for every corner, joint and crossing (180-218 otherwise), "#" for the
// shades and blocks (176-178, 219-223, 254). Every other character stays.
uint8_t PlainBoxChar(uint8_t ch);

// PRTSC: with "xlat" the following screen prints give box characters as
// plain ASCII, with "off" as the printer's own code page 437 characters
// again; both only switch (no print) and return true. With no argument the
// 25 x 80 grid is printed, one line per row (each on a new line, trailing
// blanks left out). Screen cells holding a control code (below 32, and 127)
// print as blanks, or as "^" "v" ">" "<" for the arrow glyphs 24, 25, 26,
// 27, 30, 31, 16 and 17, so that no cell can act as a printer command.
// False when the printer refused the output. Other arguments change
// nothing and print nothing.
bool PRTSC(Printer& printer, const Screen& screen, std::string_view mode = {});

}  // namespace twin

#endif  // TWIN_UTIL_PRINTER_FN_H_
