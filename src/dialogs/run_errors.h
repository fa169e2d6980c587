// Run-time errors that no routine handles (a table that cannot be read or
// written, an index that cannot be built, an expression that cannot be
// evaluated): they go to the error window, are logged to "PS_ERROR.LOG" in
// the current directory, and the user's choice comes back to the code that
// met them.
#ifndef TWIN_DIALOGS_RUN_ERRORS_H_
#define TWIN_DIALOGS_RUN_ERRORS_H_

#include <functional>
#include <string>
#include <string_view>

#include "app/app.h"
#include "platform/core/status.h"
#include "platform/ui/errorwin.h"

namespace twin {

// A table or index failure as the error window shows it.
RunError DbRunError(const Status& status, std::string subsystem, std::string operation,
                    std::string filename);

// Shows the error window and logs the error; the caller acts on every
// choice, Quit included (QuitAfterRun).
ErrorChoice AskRunError(App& app, const RunError& error);

// Sets the main menu's entry to 6, so that the program ends through its
// normal shutdown (tables closed, configuration saved) once the run has
// given the screen back: what "Quit" in an error window asks for.
void QuitAfterRun(App& app);

// AskRunError for a caller that does not carry Quit on: "Quit" is acted
// on here (QuitAfterRun).
ErrorChoice RunErrorWindow(App& app, const RunError& error);

// Runs a table step until it succeeds or the user gives up at the error
// window (a "DBF" error of that operation on file): Retry runs it again.
// True when it succeeded or the user chose Ignore. file is read after each
// try, so the step may set it.
bool RetryTableStep(App& app, const char* operation, const std::string& file,
                    const std::function<Status()>& step);

}  // namespace twin

#endif  // TWIN_DIALOGS_RUN_ERRORS_H_
