#include "reports/report_printer.h"

#include <string>

#include "dialogs/messages.h"
#include "dialogs/run_errors.h"
#include "platform/fs/dospath.h"
#include "platform/fs/printer.h"
#include "platform/ui/errorwin.h"
#include "util/printer_fn.h"

namespace twin {

bool ReportPrinterReady(App& app) {
  return PRN_CHECK(app, [&app] { return PRNSTATUS(*app.printer); });
}

bool ReportPrinterSay(App& app, int row, int col, std::string_view text) {
  Printer& printer = *app.printer;
  for (;;) {
    const int from_row = printer.prow();
    const int from_col = printer.pcol();
    printer.set_device_printer(true);
    bool ok = printer.Say(row, col, text);
    printer.set_device_printer(false);
    if (ok) return true;

    RunError error;
    error.subsystem = "PRINTER";
    error.code = printer.last_error();
    error.operation = "WRITE";
    error.message =
        "Printer does not take the output (DOS error " + std::to_string(printer.last_error()) + ")";
    error.filename = printer.DestinationName();
    error.printer_refused = true;
    // Quit sets MAINELEM to 6: the program ends through its normal shutdown
    // once the run has given the screen back to the main menu.
    ErrorChoice choice = RunErrorWindow(app, error);
    switch (choice) {
      case ErrorChoice::kRetry:
        break;
      case ErrorChoice::kPrinterFile:
        printer.RedirectToDosFile("PRINTER.TXT");
        break;
      case ErrorChoice::kIgnore:
        return true;
      case ErrorChoice::kBreak:
        return false;
      case ErrorChoice::kQuit:
        return false;
    }
    // The refused bytes never reached the printer: print them again from
    // where the printer stood before.
    printer.SetPrc(from_row, from_col);
  }
}

}  // namespace twin
