// Run-time errors that no routine handles (a table that cannot be read or
// written, an index that cannot be built, an expression that cannot be
// evaluated): they go to the error window, are logged to "PS_ERROR.LOG" in
// the current directory, and the user's choice comes back to the code that
// met them.
#ifndef TWIN_DIALOGS_RUN_ERRORS_H_
#define TWIN_DIALOGS_RUN_ERRORS_H_

#include <string>
#include <string_view>

#include "app/app.h"
#include "platform/db/db_status.h"
#include "platform/ui/errorwin.h"

namespace twin {

// The host path of a DOS name (relative names are in the current
// directory); "" when the name cannot be resolved.
std::string HostPathOf(App& app, std::string_view dos_name);

// A table or index failure as the error window shows it.
RunError DbRunError(const DbStatus& status, std::string subsystem, std::string operation,
                    std::string filename);

// Shows the error window and logs the error. "Quit" also sets the main
// menu's entry to 6, so that the program ends through its normal shutdown
// (tables closed, configuration saved) once the run has given the screen
// back.
ErrorChoice RunErrorWindow(App& app, const RunError& error);

}  // namespace twin

#endif  // TWIN_DIALOGS_RUN_ERRORS_H_
