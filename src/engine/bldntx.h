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
#include <string>
#include <vector>

#include "app/app.h"
#include "engine/check_plan.h"
#include "engine/record_pass.h"

namespace twin {

// How BLDNTX computes the keys; the direct way unless a test asks.
enum class KeyMethod { kDirect, kExpression };

// What BLDNTX gives the run.
struct BuiltIndex {
  std::vector<uint32_t> order;  // the record numbers in key order
  std::string ntxtimer;         // NTXTIMER: how long the build took
};

// BLDNTX: with the keyboard restart switched off, erases an old
// "T_W_I_N_.NTX", fills every record's row of rows by the one pass over the
// data table (work area data_area), puts the records in key order and
// writes them to "T_W_I_N_.NTX". A failure (a picked field the table does
// not have, a key expression that does not compile or evaluate, a record
// that cannot be read, an index file that cannot be written) goes to the
// error window, where Retry builds again; any other answer erases the
// index file and returns false. Draws nothing of its own: the caller shows
// the indexing box.
bool BLDNTX(App& app, int data_area, const CheckPlan& plan, const PassDesign& design,
            CheckRows* rows, BuiltIndex* built, KeyMethod method = KeyMethod::kDirect);

}  // namespace twin

#endif  // TWIN_ENGINE_BLDNTX_H_
