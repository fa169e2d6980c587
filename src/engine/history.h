// The history of check runs: one record per run in HIST_DAT, written in
// three stages so that a run cut short still leaves what was known.
#ifndef TWIN_ENGINE_HISTORY_H_
#define TWIN_ENGINE_HISTORY_H_

#include "app/app.h"
#include "engine/check_run.h"

namespace twin {

// The stages of a run's history record; the numbers are the stages' own.
enum class HistoryStage {
  kIndexBuilt = 1,  // the index is built: the record is appended
  kWalkStart = 2,   // the walk is about to start
  kWalkEnd = 3,     // the walk has ended, however it ended
};

// LOGHISTORY: stage 1 appends the run's record (data file path and name,
// index build time, key expression); stage 2 fills the date, time, number
// of checks and records of the table; stage 3 the walk's time, the records
// dealt with and the three counts. Stages 2 and 3 write only into the
// record stage 1 appended (run.hist_recno), never into an older run's.
// Any other stage writes nothing. Only stage 3 has the history file
// synced. The current work area is the same on return. True.
bool LOGHISTORY(App& app, CheckRun& run, HistoryStage stage);

}  // namespace twin

#endif  // TWIN_ENGINE_HISTORY_H_
