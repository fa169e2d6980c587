/*
 * Supplies the command-line help as one constant block of text. Nothing here reads an argument or
 * an environment variable: the text only describes behaviour implemented elsewhere, so a change to
 * a switch, default or exit status has to be made here by hand as well. The function takes no
 * input, keeps no state and cannot fail, so it may be called at any time, even before the session
 * exists. Printing is left to the caller, who also picks the output stream.
 */
#include "session/usage.h"

namespace twin {

// The view points into a string literal, which has static storage, so callers may keep it and must
// not free it. In a raw literal, line breaks, backslashes and leading blanks come out exactly as
// typed, and a comment placed inside would be printed. The text starts right after the opening
// parenthesis, so its first line is 12 columns shorter in print than in the source; the 13 blanks
// on the next line therefore line up under "[-Ftable]". A closing parenthesis followed directly by
// a double quote would end the literal early; the reverse order, as after .DBF, is harmless. Print
// it as data, not as a printf format, because it contains a percent sign.
std::string_view UsageText() {
  // Kept within 80 columns.
  return R"(usage: twin6 [-Ftable] [-A] [-N] [--headless]
             [--keys=SCRIPT | --keys-file=PATH] [--screen-out=PATH]
             [--pairs=FILE]
       twin6 -N --batch [-Ftable] [--screen-out=PATH] [--pairs=FILE]
       twin6 --help | --version

Finds duplicate and near-duplicate records in a dBase III table. A full-screen
program for a terminal of at least 80 x 25; see twin6(1). Ctrl+Z suspends it
(fg brings it back, the screen repainted); Ctrl+C is an ordinary key.

Switches (either letter case; other arguments are ignored):
  -Ftable            verify this table and start on Field Selection (drive
                     and directory allowed; .DBF added to a name without ".")
  -A                 automatic mode: the set-up screens one after the other
  -N                 non-stop mode: a check at once, as last configured

Keys: each screen names its keys on the bottom line. F1 in any menu, list or
input field opens help for the screen in view (Esc closes it); F2 shows the
memory box. At the main menu F3 reviews the last check's pairs, F4 recalls the
marks a check or a review set, F5 opens the passes of the check design.

Run-time options:
  --headless         no terminal: the screen lives in memory, waits do not wait
  --batch            with -N only, for cron and scripts: headless, every box
                     answered as Esc would (the end box passed, a report file
                     that cannot be made given up), box texts and a line per
                     10 % of indexing and checking on stderr, no main menu
  --keys=SCRIPT      type the keys of SCRIPT: characters, {ENTER}, {ESC},
                     {F10} ...; {SNAP} writes the screen file
  --keys-file=PATH   the same notation, read from a file
  --screen-out=PATH  the screen to PATH.1, PATH.2, ... at each {SNAP}, and
                     to PATH at the end
  --pairs=FILE       also write the pairs of each check, as CSV, to FILE
  --help             print this text and exit
  --version          print the release and exit

Environment:
  TWIN_HOME          the home: the directory of the control tables
  XDG_DATA_HOME      holds the user's home twin6/ (default ~/.local/share, under
                     HOME)
  TWNFLT             record filter: a dBase expression; records for which it is
                     true do not start a pair
  TWIN_DRIVES        further DOS drives, as D=/mnt/data;E=/srv/tables (C: is /)
  TWIN_PRINTER       where printing goes: a file (appended to) or |command
                     (default PRINTER.PRN in the current directory)
  TWIN_PRINTER_STATUS  the printer status, for tests (0 ready, 3 out of paper)
  TWIN_PAIRS         the pairs file, as --pairs=FILE (the option wins)
  TWIN_THREADS       at most this many threads for a check (default: every core
                     the process may run on)
  TWIN_MEMORY        the memory a check may hold, as 512M or 2G (default: a
                     share of the available memory); beyond it, sorted runs
                     go to the work file
  NO_COLOR, TWIN_MONO=1  monochrome display
  TWIN_CHARSET       utf8, dec or ascii: the characters sent to the terminal
                     (default from LC_ALL, LC_CTYPE, LANG and TERM)
  ESCDELAY           milliseconds a lone Esc waits for the rest of a key (50)
  TWIN_QUIET=1       tones make no sound
  TWIN_REPORT_TEXT   cp437 or utf-8: the characters of the report file (default
                     cp437; the printer always gets code page 437)

Home: TWIN_HOME when set; else the program's directory when it holds TWIN6.CFG;
else $XDG_DATA_HOME/twin6 or ~/.local/share/twin6, made with fresh control
tables on first start.

Exit status: 0 the program ended normally; 1 no home could be made, or a screen
file could not be written; 2 a wrong run-time option, key script or setting, or
no terminal; 3 the key script ran out; 4 (--batch) the check was refused,
stopped or ended by Break, or left an incomplete report or pairs file;
128+N ended by signal N.
)";
}

}  // namespace twin
