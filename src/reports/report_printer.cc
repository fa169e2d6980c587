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

namespace {

// The error window for a printer that refused the output, logged.
ErrorChoice PrinterRefused(App& app) {
  Printer& printer = *app.printer;
  RunError error;
  error.subsystem = "PRINTER";
  error.code = printer.last_error();
  error.operation = "WRITE";
  error.message = printer.RefusalText();
  error.filename = printer.DestinationName();
  error.printer_refused = true;
  // Quit sets MAINELEM to 6: the program ends through its normal shutdown
  // once the run has given the screen back to the main menu.
  return RunErrorWindow(app, error);
}

}  // namespace

bool ReportPrinterEject(App& app) {
  Printer& printer = *app.printer;
  if (printer.Eject()) return true;
  for (;;) {
    switch (PrinterRefused(app)) {
      case ErrorChoice::kRetry:
        // A job the command refused goes to it again whole; a page eject
        // the printer file refused is tried again.
        if (printer.failed_job() ? printer.RetryJob() : printer.Eject()) return true;
        break;
      case ErrorChoice::kPrinterFile:
        printer.RedirectToDosFile("PRINTER.TXT");
        if (printer.EndJob()) return true;
        break;
      case ErrorChoice::kIgnore:
      case ErrorChoice::kBreak:
      case ErrorChoice::kQuit:
        printer.DropJob();
        return false;
    }
  }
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

    switch (PrinterRefused(app)) {
      case ErrorChoice::kRetry:
        break;
      case ErrorChoice::kPrinterFile:
        printer.RedirectToDosFile("PRINTER.TXT");
        break;
      // The refused output (this text, and output gathered before it that
      // the printer did not take) is given up.
      case ErrorChoice::kIgnore:
        printer.DropJob();
        return true;
      case ErrorChoice::kBreak:
      case ErrorChoice::kQuit:
        printer.DropJob();
        return false;
    }
    // The refused bytes never reached the printer: print them again from
    // where the printer stood before.
    printer.SetPrc(from_row, from_col);
  }
}

}  // namespace twin
