// Printed output of the two reports: the printer readiness check and text
// placed on the printer, with the run time's handling of a printer that
// refuses the data.
#ifndef TWIN_REPORTS_REPORT_PRINTER_H_
#define TWIN_REPORTS_REPORT_PRINTER_H_

#include <string_view>

#include "app/app.h"

namespace twin {

// PRN_CHECK over the status of the first printer port: true when the
// printer is ready, at once or after the printer dialog; false when the
// user gave up with Esc.
bool ReportPrinterReady(App& app);

// @ row, col SAY text with the device switched to the printer and back to
// the screen afterwards. When the printer refuses the bytes the run-time
// error window is shown (and the error logged to PS_ERROR.LOG in the
// current directory): Retry prints the text again from the same position
// (after the output gathered before it that the printer refused), Ignore
// goes on without it (and without that refused output), PRINTER.TXT sends
// this and all further output to that file in the current directory, Break
// and Quit give up (Quit also sets the main menu's entry to 6, so that the
// program ends through its normal shutdown after the run). False only when
// the user gave up; the caller then prints nothing more.
bool ReportPrinterSay(App& app, int row, int col, std::string_view text);

// EJECT, ending the print job. A job the printer refuses at its end (a
// printer command that cannot be started, does not take the whole job or
// ends with a failure) goes to the run-time error window, logged: Retry
// runs the command again with the whole job, PRINTER.TXT sends the whole
// job to that file in the current directory (and all further output),
// Ignore, Break and Quit give the job up. True when the job was printed.
bool ReportPrinterEject(App& app);

}  // namespace twin

#endif  // TWIN_REPORTS_REPORT_PRINTER_H_
