// The options screen of the main menu: nine run switches shown ON or OFF and
// flipped with Enter, and the two further screens for the duplication levels
// and the report fields. It works on its own option set, loaded from the
// configuration's working record when it opens and saved back when it is
// left, with F10 and with Esc alike.
#ifndef TWIN_OPTIONS_OPT_SEC_H_
#define TWIN_OPTIONS_OPT_SEC_H_

#include <string>

#include "app/app.h"

namespace twin {

// OPT_SEC: the options screen. Returns at once unless the check is designed
// (G_LEVEL 5). A failed save is reported and sets G_LEVEL back to 1. The
// current work area is the same on return.
void OPT_SEC(App& app);

// TOGGLE: writes the status text of `value` on the screen row of option
// `element` (row 8 + element, column 11) in ACTIVE_COL. True.
bool TOGGLE(App& app, bool value, int element);

// PRES_CON: "ON " (with a trailing blank) for true, "OFF" for false.
std::string PRES_CON(bool value);

}  // namespace twin

#endif  // TWIN_OPTIONS_OPT_SEC_H_
