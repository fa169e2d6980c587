// The main program: creates the session, starts the layer, runs the
// start-up, then automatic mode, the unattended check run or the main menu,
// and ends through the shutdown.
#ifndef TWIN_SESSION_CENTRAL_H_
#define TWIN_SESSION_CENTRAL_H_

#include "app/app.h"

namespace twin {

// The program's entry procedure. Ends by throwing ProgramEnd.
void CENTRAL(App& app);

// The main menu loop, until MAINELEM is 6 (Return to DOS or Esc).
void MainMenu(App& app);

// Runs main-menu section n (1 to 5); 6 runs nothing.
void RunSection(App& app, int n);

// The memory box bound to F2.
void CHK_MEM(App& app);

// The colour sets of the session by display type (monochrome for MONTYPE 1,
// 7 and 11); makes ACTIVE_COL the current colour setting.
void SetColourSets(App& app, int montype);

}  // namespace twin

#endif  // TWIN_SESSION_CENTRAL_H_
