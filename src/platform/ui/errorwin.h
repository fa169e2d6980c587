// The run-time error window (the error-handler kit PS_ERROR): a run-time
// error that no routine handles is shown in a window over the screen with
// the choices "Retry", "Ignore", "Break" and "Quit", logged to
// "PS_ERROR.LOG", and the user's choice goes back to the code that met it.
//
// What each choice does is the caller's business: Retry runs the operation
// again, Ignore goes on as if it had worked, Break abandons the operation
// (back to the menu), Quit ends the program through its normal shutdown, so
// that tables are closed. When the printer refused data a fifth choice,
// "PRINTER.TXT", tells the caller to send the printer's output to the file
// PRINTER.TXT in the current directory instead.
#ifndef TWIN_PLATFORM_UI_ERRORWIN_H_
#define TWIN_PLATFORM_UI_ERRORWIN_H_

#include <stdexcept>
#include <string>

#include "platform/core/clock.h"
#include "platform/core/host.h"
#include "platform/ui/ui.h"

namespace twin {

// What went wrong, in the words of the part of the run time that met it.
struct RunError {
  std::string subsystem;         // "DBF", "NTX", "EXPR", "PRINTER", "DOS", ...
  int code = 0;                  // the subsystem's own code (the host's number, a status)
  std::string operation;         // "WRITE", "OPEN", "EVAL", ...
  std::string message;           // what happened, for the user
  std::string filename;          // the file concerned; "" when none
  bool printer_refused = false;  // the printer did not take the data
};

// The one exception of the program: a run-time error on its way to the
// error window.
class RunTimeFault : public std::runtime_error {
 public:
  explicit RunTimeFault(RunError error)
      : std::runtime_error(error.message), error_(std::move(error)) {}
  const RunError& error() const { return error_; }

 private:
  RunError error_;
};

enum class ErrorChoice { kRetry = 1, kIgnore = 2, kBreak = 3, kQuit = 4, kPrinterFile = 5 };

// The log line of an error, without the line end:
//   "YYYY-MM-DD HH:MM:SS SUBSYSTEM/CODE OPERATION: message [file]"
// Control characters of the texts are written as "?", so that one error is
// always one line.
std::string ErrorLogLine(const LocalTime& when, const RunError& error);

// Shows the window, appends the log line (and "\n") to log_path (a host
// path; "" writes no log) and waits for the choice: the cursor keys move the
// light bar (round past either end), Enter takes the highlighted choice, the
// first letter of a choice takes it at once, Esc is Break. Hot keys work
// while it waits. The screen under the window, the cursor and the colour
// setting are as before when it returns. A log that cannot be written is
// said in the window; the choice is offered all the same.
ErrorChoice ShowErrorWindow(Ui& ui, Host* host, const std::string& log_path, const RunError& error);

}  // namespace twin

#endif  // TWIN_PLATFORM_UI_ERRORWIN_H_
