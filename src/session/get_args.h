// The command line: "-F" names the data table to check, "-A" switches on
// the automatic walk through the set-up screens, "-N" an unattended check
// run with the stored configuration. Only the first two characters of an
// argument count, in either letter case; anything else is ignored.
#ifndef TWIN_SESSION_GET_ARGS_H_
#define TWIN_SESSION_GET_ARGS_H_

#include "app/app.h"

namespace twin {

// Reads every argument in order and sets G_LEVEL, MAINELEM, AUTO_DO and
// NON_STOP (and, through "-F", the data table and its field list). Runs in
// the start-up with the control tables open. True.
bool GET_ARGS(App& app);

}  // namespace twin

#endif  // TWIN_SESSION_GET_ARGS_H_
