// The temporary index of a check run: records that are alike stand next to
// each other in the order of a key made from all picked fields, normalised
// by the run's three "ignore" options.
//
// The key expression text ("untrim(strip(_upper(...),oign_case,oign_space,
// oign_punct),key_len)") is compiled by the run-time expression engine with
// the program's functions and stored in the index file and the history.
// The one pass (record_pass.h) computes each record's key directly
// (KeyBuilder), which gives the same text without evaluating the expression
// tree once per record; the first records are computed both ways and the
// pass falls back to the expression if the two ever differ.
#ifndef TWIN_ENGINE_BLDNTX_H_
#define TWIN_ENGINE_BLDNTX_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/app.h"
#include "engine/check_order.h"
#include "engine/check_plan.h"
#include "engine/record_pass.h"
#include "platform/core/resources.h"

namespace twin {

// How BLDNTX computes the keys; the direct way unless a test asks.
enum class KeyMethod { kDirect, kExpression };

// What BLDNTX gives the run.
struct BuiltIndex {
  std::unique_ptr<CheckOrder> order;  // the records in key order
  std::string ntxtimer;               // NTXTIMER: how long the build took
  Status failure;                     // why a build that failed failed
  // The rows of a pass built with the others whose key order is made
  // later, by SortBuilt (while an earlier pass is walked); null once made.
  std::unique_ptr<CheckRows> unsorted;
  int sort_threads = 1;  // the threads its sort may use
};

// Puts the rows in `unsorted` in key order: the order of *built, or, when
// the memory is short, none and the reason in failure. Touches nothing but
// *built, so that it can run on other threads while another pass is walked.
void SortBuilt(BuiltIndex* built);

enum class BuildEnd { kBuilt, kFailed, kStopped };

// Called on the run's thread while the pass goes on, with the records done
// so far of all, and once more when the keys are being sorted; false stops
// the build (the user confirmed stopping the run).
using BuildProgress = std::function<bool(size_t done, size_t total, bool sorting)>;

// BLDNTX: with the keyboard restart switched off, erases an old
// "T_W_I_N_.NTX", builds every record's row by the one pass over the data
// table (work area data_area) on the threads `resources` allows, and puts
// the records in key order. When the rows do not fit in the memory
// `resources` allows, the table is taken in pieces, each sorted and kept in
// "T_W_I_N_.NTX", and the order is their merge; the file lives as long as
// the order. A failure (a picked field the table does not have, a key
// expression that does not compile or evaluate, a record that cannot be
// read, a work file that cannot be written) goes to the error window, where
// Retry builds again; any other answer erases the work file and gives
// kFailed. Draws nothing of its own: the caller shows the indexing box and
// its progress.
BuildEnd BLDNTX(App& app, int data_area, const CheckPlan& plan, const PassDesign& design,
                const Resources& resources, const BuildProgress& progress, BuiltIndex* built,
                KeyMethod method = KeyMethod::kDirect);

// The passes of a check of several passes, each with its plan and design.
struct PassBuild {
  const CheckPlan* plan = nullptr;
  const PassDesign* design = nullptr;
};

// Whether the rows of all the passes fit in the memory `resources` allows
// at once, so that BuildPassesOnce can build them from one read.
bool PassesFitTogether(const std::vector<PassBuild>& passes, size_t records,
                       const Resources& resources);

// BLDNTX for several passes at once, when PassesFitTogether: every block of
// records is read once and each pass's row of every record is built from
// it, on the threads `resources` allows; then the first pass's rows are put
// in its key order, (*built)[0].order, and every other pass's are left in
// (*built)[i].unsorted for SortBuilt. Failures go to
// the error window as in BLDNTX; progress counts the one read.
BuildEnd BuildPassesOnce(App& app, int data_area, const std::vector<PassBuild>& passes,
                         const Resources& resources, const BuildProgress& progress,
                         std::vector<BuiltIndex>* built, KeyMethod method = KeyMethod::kDirect);

}  // namespace twin

#endif  // TWIN_ENGINE_BLDNTX_H_
