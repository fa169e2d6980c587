// The progress displays of a check run: the statistics screen with its
// per-pass updates, the keyboard look once per pass (Esc asks whether to
// stop, F10 switches screens), and the end-of-check box. The simple
// progress box is drawn by the check run itself (chk_sec.cc).
#ifndef TWIN_ENGINE_PROGRESS_H_
#define TWIN_ENGINE_PROGRESS_H_

#include "app/app.h"
#include "engine/check_run.h"

namespace twin {

// SHOW_STAT: draws the statistics screen (fixed part from STAT_SCRN, the
// run's fixed values) and starts the on-screen clock. True.
bool SHOW_STAT(App& app, CheckRun& run);
// The refresh at the top of each pass while the statistics screen shows:
// elapsed time, records done and left, the three counts and their total
// with percentages, the progress bar (sets run.pct).
void StatRefresh(App& app, CheckRun& run);
// ORIGREC and DUPEREC of the pair just formed.
void StatPairNumbers(App& app, CheckRun& run);
// NUM_HITS of the pair just scored.
void StatPairHits(App& app, CheckRun& run);
// "Filtering" (filtering true) or "Checking " at (14,27) in "GR+/B".
void StatFilterState(App& app, CheckRun& run, bool filtering);
// CHKABORT: peeks at the keyboard without waiting. Esc asks whether to stop
// (and about the report file and printing); F10 switches screens (CHG_STAT);
// other keys are dropped. True when the user confirmed stopping.
bool CHKABORT(App& app, CheckRun& run);
// CHG_STAT: switches between the statistics screen and the simple progress
// box. True.
bool CHG_STAT(App& app, CheckRun& run);
// EOC: the end-of-check box, only while the statistics screen shows (false
// otherwise, nothing shown).
bool EOC(App& app, CheckRun& run);

// The simple progress box (frame and fixed texts) and its update (records
// done and elapsed time). Implemented by the check run (chk_sec.cc).
void SimpleBox(App& app, CheckRun& run);
void SimpleBoxUpdate(App& app, CheckRun& run);

}  // namespace twin

#endif  // TWIN_ENGINE_PROGRESS_H_
