// The design of one check run, read once from the control tables: what the
// comparison ignores and the levels, as the options had them when the run
// started, the data file's name, the picked fields with their check
// designations, the fields the listing shows, and the index key made from
// the picked fields. Every step of the run takes the plan; none reads
// CONFIG or FLDS_DAT again.
#ifndef TWIN_ENGINE_CHECK_PLAN_H_
#define TWIN_ENGINE_CHECK_PLAN_H_

#include <cstdint>
#include <string>
#include <vector>

#include "app/app.h"
#include "config/options.h"
#include "config/passes.h"
#include "engine/core/compare.h"
#include "engine/core/normalise.h"
#include "reports/core/listing.h"

namespace twin {

struct CheckPlan {
  // What the key and the compared parts ignore (OIGN_CASE, OIGN_SPACE,
  // OIGN_PUNCT), and the hit ranges of the levels as whole hit counts
  // (RunLevels), from the options as they stood when the run started.
  IgnoreOptions ignore;
  DupeLevels levels;
  // CONFIG's DBFPATH and DBFNAME as stored (blank-padded), and TOT_CHKS.
  std::string dbfpath;
  std::string dbfname;
  int64_t tot_chks = 0;
  // The picked fields in FLDS_DAT order (FLDNAME, CHKSTRT, CHKLENS and the
  // field's FIELD_TYPE and FIELD_LEN).
  std::vector<PickedField> picked;
  // The listed fields in FLDS_DAT order (PRNNAME trimmed, PRNLEN).
  std::vector<ReportColumn> listed;
  // EXPRESS, the key expression and KEY_LEN of the picked fields; not ok
  // when no field is picked.
  KeyDesign key;
  // The design's extra passes and its join and blank settings (TWIN6P.DAT
  // of the home); the default design when the home has none.
  PassesDesign passes;

  // The compared parts' layout: CHK_STRT and CHK_LEN of each picked field,
  // a negative length counting as 0.
  std::vector<PartSpan> design() const;
};

// Reads the plan from CONFIG's working record and FLDS_DAT, and the option
// variables of CONFIG's working record (FIL_OVARS) into *opt: the run's one
// copy of the options, which its dialogs change and from which the plan
// takes what it keeps. The current work area is the same on return.
CheckPlan ReadCheckPlan(App& app, OptionSet* opt);

// The hit ranges of a set of options, as whole hit counts: lower ends
// round up and upper ends down, so that a fractional level takes the same
// whole hit counts as the comparison with it would.
DupeLevels RunLevels(const OptionSet& opt);

// What happens to a classified pair under the options as they stand now
// (the abort dialogs change them during the run).
DupeSwitches RunSwitches(const OptionSet& opt);

}  // namespace twin

#endif  // TWIN_ENGINE_CHECK_PLAN_H_
