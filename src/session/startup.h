// Start-up and shutdown of the session: finding and opening the control
// tables, the colour sets, the stored configuration's level, and at the end
// saving the configuration, giving the screen back and removing work files.
#ifndef TWIN_SESSION_STARTUP_H_
#define TWIN_SESSION_STARTUP_H_

#include "dialogs/app.h"

namespace twin {

// Runs once after the session variables exist. Returns 0; ends the program
// itself (GET_OUT) when the control tables cannot be found or opened.
int INITSYS(App& app);

// Saves the working configuration into record 1 when it changed.
bool CLEAN_UP(App& app);

// Closes every table and index.
void CloseAllTables(App& app);

// Gives back the screen, removes the work files and ends the program
// (throws ProgramEnd).
[[noreturn]] void GET_OUT(App& app);

}  // namespace twin

#endif  // TWIN_SESSION_STARTUP_H_
