// The check run: one complete duplicate check of the open data table,
// started by "Start Checking" on the main menu or by the unattended modes.
//
// It copies the options, builds the temporary index, prepares the
// duplicate listing, shows a progress screen, walks the table in key order
// comparing each record with the next, and at the end writes the listing's
// footer and the statistics report, removes the index, shows the
// end-of-check box and gives the screen back to the main menu. The history
// record of the run is written in three stages along the way.
#ifndef TWIN_ENGINE_CHK_SEC_H_
#define TWIN_ENGINE_CHK_SEC_H_

#include "app/app.h"
#include "engine/check_run.h"

namespace twin {

// The work area and alias of the data table.
inline constexpr int kCheckDataArea = 9;

// CHK_SEC: the whole run. Returns at once, showing nothing, unless the
// progress level is 5 and work area 9 holds the data table.
void CHK_SEC(App& app);

// How the walk gets the compared parts of a pair. By default they are cut
// for every record while the index is built and the walk reads a record
// only when the filter, the listing or the deletion mark needs it; without
// cut_rows (or when the parts do not fit in memory) the walk reads each
// record as it comes to it. Both give the same run.
struct CheckSettings {
  bool cut_rows = true;
};
void RunCheck(App& app, const CheckSettings& settings);

// MAKE_HEADE: builds the six listing header lines into run.header and
// stores them in CONFIG's HEADER1 to HEADER6. The current work area is the
// same on return. True.
bool MAKE_HEADE(App& app, CheckRun& run);

// Opens the report file for the run when it goes to a file and none is
// open: an existing file is emptied, so that it holds only the new report;
// a file that cannot be created asks whether to give up the report file or
// name another one (RPT_NAME).
void OpenReportFile(App& app, CheckRun& run);

}  // namespace twin

#endif  // TWIN_ENGINE_CHK_SEC_H_
