// The two pickers of the file selection menu: the directory picker, which
// walks the directory tree of the current drive from its root, and the drive
// picker, which makes another drive current. Both save the screen area they
// draw on and give it back before they return.
#ifndef TWIN_SELECTION_PICKERS_H_
#define TWIN_SELECTION_PICKERS_H_

#include <string>
#include <vector>

#include "app/app.h"

namespace twin {

// The lines the directory picker lists for a directory of the current drive
// (a path without drive ending in a backslash, "\" for the root): at the
// root "\" first; elsewhere the parent ("\" when that is the root) and the
// directory itself; then one line per subdirectory whose name has no full
// stop, as the directory path + name, sorted by name without regard to case.
std::vector<std::string> DirLines(App& app, const std::string& currdir);

// DIRPIK: Enter on a line lists that directory (and notes it); F10 returns
// the directory last entered, a path without drive and without trailing
// backslash ("\" for the root); Esc, and F10 before any Enter, return "".
std::string DIRPIK(App& app);

// PICK_DRIVE: lists the drives DOS accepts; Enter on a drive makes it the
// current drive, unless it is the current drive already, is not accepted or
// does not answer (each with its message). Esc and F10 change nothing.
// Always true.
bool PICK_DRIVE(App& app);

}  // namespace twin

#endif  // TWIN_SELECTION_PICKERS_H_
