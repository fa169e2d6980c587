// The check run's side of the pairs file (reports/pairs_file.h): started
// with the run, given each pair the listing's class switches select, ended
// with the run. Nothing happens when the session names no pairs file.
#ifndef TWIN_ENGINE_PAIRS_OUT_H_
#define TWIN_ENGINE_PAIRS_OUT_H_

#include "app/app.h"
#include "engine/check_run.h"
#include "engine/core/compare.h"

namespace twin {

// Replaces the pairs file with the header for the run's listed fields.
// False when the user chose Quit in the error window.
bool StartPairs(App& app, CheckRun& run);

// Writes the current pair (ORIGREC, DUPEREC, NUM_HITS) of that level, with
// the values of the listed fields of both records; marked tells that this
// run has just set the duplicate's deletion mark. Leaves the data table on
// DUPEREC. False when the user chose Quit in the error window.
bool PairsRow(App& app, CheckRun& run, DupeLevel level, bool marked);

// Writes the last group and closes the file.
void EndPairs(App& app, CheckRun& run);

}  // namespace twin

#endif  // TWIN_ENGINE_PAIRS_OUT_H_
