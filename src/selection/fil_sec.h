// The data file selection menu: the user picks the dBase table to check
// from a list of the current directory, types its name, changes the list's
// pattern, the current directory or the current drive. A chosen table is
// verified (FILECHECK) and stays open as CHK_FILE in work area 9; leaving
// the menu with a newly verified table rebuilds its field list (FILL_UP) and
// sets the progress level for field selection.
#ifndef TWIN_SELECTION_FIL_SEC_H_
#define TWIN_SELECTION_FIL_SEC_H_

#include <string>

#include "app/app.h"

namespace twin {

// The width of the working data-file name.
inline constexpr int kWorkNameWidth = 225;

// FIL_SEC: the file selection menu. Leaves G_LEVEL at 5 (the configured
// table, still usable, with fields picked), 2 (a newly verified table whose
// field list was just built) or 1 (no usable table). Changes of directory
// and drive stay in force.
void FIL_SEC(App& app);

// OPN_FILE: the list of the files in the current directory that match the
// pattern; returns the chosen name as listed (name and extension), or ""
// after Esc or when no file matches (with a message).
std::string OPN_FILE(App& app, const std::string& pattern);

// The working name made absolute, as the menu records it: a name without
// backslash goes into the current directory (a name with a drive but no
// backslash into that drive's current directory), a name with a backslash
// but no drive onto the current drive; "/" counts as "\". A name without a
// full stop gets an extension: ".DBF" when it is the name FILECHECK
// verified (the table it opened), else the pattern's extension (from its
// first full stop) unless a file of exactly that name exists.
std::string CompleteName(App& app, const std::string& name, const std::string& pattern,
                         bool verified);

// A directory for the 31 columns of the file list's information box: as it
// stands when it fits, else its beginning, "..." and its end.
std::string ShortDir(const std::string& dir, size_t width = 31);

}  // namespace twin

#endif  // TWIN_SELECTION_FIL_SEC_H_
