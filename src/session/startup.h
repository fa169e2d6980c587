// Start-up and shutdown of the session.
//
// INITSYS saves the screen the program found (into the saved-screen file in
// the home directory), finds the directory of the four control tables
// (asking for another one when they are missing), opens them, makes record 2
// of the configuration the working copy, sets the colours, verifies the
// configured data table to set the progress level, reads the command line
// and draws the background screen. Whatever keeps the control tables from
// being opened or locked ends the program there, through GET_OUT.
//
// CLEAN_UP saves the working configuration into record 1 when it changed;
// GET_OUT gives back the screen, removes the work files and ends the
// program by throwing ProgramEnd.
#ifndef TWIN_SESSION_STARTUP_H_
#define TWIN_SESSION_STARTUP_H_

#include <optional>
#include <string>
#include <string_view>

#include "app/app.h"

namespace twin {

// The saved-screen file in the home directory.
inline constexpr std::string_view kSavedScreenFile = "T6W1I0N0.TTP";

// The variables of one start-up, which the routines it calls (and a
// GET_OUT from within it) see.
struct StartupVars {
  // Directory searched for the control tables; starts as the trimmed home,
  // after an edit blank-padded to 200 characters and ending in a backslash.
  std::string tmppath;
  std::string dos_scrn;  // the screen when the program started (4000 bytes)
  std::string dos_attr;  // cursor and colour settings then (N_SAVEATTR)
  int montor = 0;        // display type (MONTYPE)
  int retval = 0;        // control tables that could not be opened
};

// The home directory of a program file given as a DOS path: the text up to
// and including its last backslash ("" when it has none).
std::string ProgramHome(std::string_view program_path);

// Runs once after the session variables exist. Sets HOMEPATH from the
// program's path (DOSARGS 0) when it is blank (the main program sets it
// first when the home is not the program's directory). Returns 0; ends the program
// itself (GET_OUT) when the control tables cannot be found, opened or
// locked.
int INITSYS(App& app);

// Opens control table `file` of the directory vars.tmppath in work area
// `area` under `alias`, shared or exclusive. On failure shows NO_OPEN and
// adds 1 to vars.retval. True when the area now holds an open table.
bool OPN_DATA(App& app, StartupVars& vars, std::string_view file, bool shared,
              std::string_view alias, int area);

// The message for a control table that could not be opened: in use by
// another (NETERR) or corrupted.
void NO_OPEN(App& app, std::string_view file);

// The missing-files dialog: true when the user gave a new directory in
// vars.tmppath, false when the program is to end.
bool FILE_ERR(App& app, StartupVars& vars);

// Saves the working configuration (record 2) into record 1 when their raw
// record images differ; a write the table refuses gets the error window,
// where Retry tries again.
void CLEAN_UP(App& app);

// Closes every table and index.
void CloseAllTables(App& app);

// For a run ended from outside (a signal, or a key script that ran out),
// which does not come back to GET_OUT: closes every table, so that changed
// records reach the disk and the locks are given back, and erases the work
// files, the temporary index in the current directory and the saved-screen
// file when it is this run's own (not a file of another copy found at the
// start).
void LeaveFromOutside(App& app);

// Gives back the screen the program found, removes the saved-screen file
// and the temporary index, restores the cursor and ends the program (throws
// ProgramEnd). `startup` is given when the call comes from within INITSYS.
[[noreturn]] void GET_OUT(App& app, const StartupVars* startup = nullptr);

}  // namespace twin

#endif  // TWIN_SESSION_STARTUP_H_
