// The check run: one complete duplicate check of the open data table,
// started by "Start Checking" on the main menu or by the unattended modes.
//
// Its steps, in order (chk_sec.cc): read the plan; allocate the rows of the
// one pass; build the index under the indexing box (BLDNTX) and write the
// history's first stage; check the record filter; build the listing header
// and open the report; write the history's second stage; show the progress
// screen; walk the pairs (walk.h); write the history's third stage, the
// listing footer and the statistics report; remove the index, show the
// end-of-check box and give the screen back to the main menu.
#ifndef TWIN_ENGINE_CHK_SEC_H_
#define TWIN_ENGINE_CHK_SEC_H_

#include <cstddef>
#include <functional>
#include <string>

#include "app/app.h"

namespace twin {

class PairSink;
class RunKeeper;
struct CheckRun;

// The work area and alias of the data table.
inline constexpr int kCheckDataArea = 9;

// What the caller of a run sets.
struct CheckSettings {
  // Asks for another report file when the named one cannot be created
  // (the report-name dialog): edits the name, and true when the file was
  // created and RPT_HANDLE set. Unset: the report file is given up.
  std::function<bool(App& app, std::string& orpt_fname)> report_name;
  // The most the rows of the pass may take, in bytes; 0 leaves it to the
  // memory there is (TWIN_MEMORY). Beyond it they go through the work file.
  size_t memory_budget = 0;
  // The most threads the run may use; 0 leaves it to the machine
  // (TWIN_THREADS and the CPU affinity).
  int threads = 0;
  // The pass computes every key by the key expression instead of directly.
  bool keys_by_expression = false;
  // Receives every classified pair; may be null.
  PairSink* pairs = nullptr;
  // Keeps the run's pairs and journals its marks; may be null.
  RunKeeper* keeper = nullptr;
  // Opens the review of the run's pairs, when the end-of-check box is to
  // offer it (R); called once the run is over.
  std::function<void(App& app)> review;
  // How many pairs of the key order the walk makes the listing's lines
  // and the pairs file's rows of at once (WalkInput::chunk); 0: kWalkChunk.
  size_t walk_chunk = 0;
};

// CHK_SEC: the whole run. Returns at once, showing nothing, unless the
// progress level is 5 and work area 9 holds the data table. Says how the
// run ended.
CheckOutcome CHK_SEC(App& app, const CheckSettings& settings);

// MAKE_HEADE: builds the six listing header lines into run.header and
// stores them in CONFIG's HEADER1 to HEADER6. The current work area is the
// same on return.
void MAKE_HEADE(App& app, CheckRun& run);

// Opens the report file for the run when it goes to a file and none is
// open: an existing file is emptied, so that it holds only the new report;
// a file that cannot be created asks whether to give up the report file or
// name another one (settings.report_name).
void OpenReportFile(App& app, CheckRun& run, const CheckSettings& settings);

}  // namespace twin

#endif  // TWIN_ENGINE_CHK_SEC_H_
