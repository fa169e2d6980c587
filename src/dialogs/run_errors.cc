/*
 * Brings a failed Status to the error window and the user's answer back to the code that met it.
 * RetryTableStep drives the path: a failing step's Status goes through DbRunError into
 * RunErrorWindow, which has it counted and logged by AskRunError and acts on Quit before the loop
 * looks at the answer.
 */
#include "dialogs/run_errors.h"

#include <utility>

#include "platform/fs/dospath.h"

namespace twin {

RunError DbRunError(const Status& status, std::string subsystem, std::string operation,
                    std::string filename) {
  RunError e;
  e.subsystem = std::move(subsystem);
  e.code = static_cast<int>(status.code());
  e.operation = std::move(operation);
  e.message = status.message().empty() ? "The operation failed" : status.message();
  e.filename = std::move(filename);
  return e;
}

ErrorChoice AskRunError(App& app, const RunError& error) {
  ++app.error_windows;
  return ShowErrorWindow(*app.ui, app.host, app.fs->HostPath("PS_ERROR.LOG"), error);
}

void QuitAfterRun(App& app) { app.session.mainelem = 6; }

ErrorChoice RunErrorWindow(App& app, const RunError& error) {
  const ErrorChoice choice = AskRunError(app, error);
  if (choice == ErrorChoice::kQuit) QuitAfterRun(app);
  return choice;
}

bool RetryTableStep(App& app, const char* operation, const std::string& file,
                    const std::function<Status()>& step) {
  for (;;) {
    const Status s = step();
    if (s.ok()) return true;
    const ErrorChoice c = RunErrorWindow(app, DbRunError(s, "DBF", operation, file));
    if (c == ErrorChoice::kRetry) continue;
    // Ignore gives true although the step failed, so true does not prove that its result exists.
    return c == ErrorChoice::kIgnore;
  }
}

}  // namespace twin
