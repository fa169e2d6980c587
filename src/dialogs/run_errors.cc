#include "dialogs/run_errors.h"

#include <utility>

#include "platform/fs/dospath.h"

namespace twin {

std::string HostPathOf(App& app, std::string_view dos_name) { return app.fs->HostPath(dos_name); }

RunError DbRunError(const DbStatus& status, std::string subsystem, std::string operation,
                    std::string filename) {
  RunError e;
  e.subsystem = std::move(subsystem);
  e.code = static_cast<int>(status.code());
  e.operation = std::move(operation);
  e.message = status.message().empty() ? "The operation failed" : status.message();
  e.filename = std::move(filename);
  return e;
}

ErrorChoice RunErrorWindow(App& app, const RunError& error) {
  ErrorChoice choice = ShowErrorWindow(*app.ui, app.host, app.fs->HostPath("PS_ERROR.LOG"), error);
  if (choice == ErrorChoice::kQuit) app.session.mainelem = 6;
  return choice;
}

}  // namespace twin
