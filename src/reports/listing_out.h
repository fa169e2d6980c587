// The duplicate listing of a check run on the printer and in the report
// file: page header, one pair's block, page footer, and the statistics
// report.
#ifndef TWIN_REPORTS_LISTING_OUT_H_
#define TWIN_REPORTS_LISTING_OUT_H_

#include <string_view>

#include "app/app.h"
#include "engine/check_run.h"

namespace twin {

// OUT_HEADER: the page header to the printer (OPRINT_RPT) and the report
// file (ORPT_2_FIL, handle RPT_HANDLE). False when the printer was wanted
// and the user gave up.
bool OUT_HEADER(App& app, CheckRun& run);
// LST_REC: the current pair (ORIGREC, DUPEREC, NUM_HITS) with class text
// "EXCT", "Prob" or "Poss"; footer and next header when the page is full.
// Leaves the data table on DUPEREC. False when the printer was wanted and
// the user gave up.
bool LST_REC(App& app, CheckRun& run, std::string_view cls);
// OUT_FOOTER: the listing footer with the run's counts. False when the
// printer was wanted and the user gave up.
bool OUT_FOOTER(App& app, CheckRun& run);
// STATPRN: the statistics report on the printer. True, also when the user
// gave up at the printer check and nothing was printed.
bool STATPRN(App& app, CheckRun& run);

}  // namespace twin

#endif  // TWIN_REPORTS_LISTING_OUT_H_
