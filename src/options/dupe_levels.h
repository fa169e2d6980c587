// The duplication levels form: the lowest and highest hit counts that make a
// pair of records an exact, probable or possible duplicate, and whether each
// class is listed in the report. It edits the option set of the options
// screen; nothing is stored until that screen is left.
#ifndef TWIN_OPTIONS_DUPE_LEVELS_H_
#define TWIN_OPTIONS_DUPE_LEVELS_H_

#include <cstdint>

#include "app/app.h"
#include "config/options.h"

namespace twin {

// LEVEL_SET: edits OEXACT_LO, OPROB_LO/HI, OPOSS_LO/HI and the three print
// settings of `options` as one form over the box at (2,31)-(15,67), with the
// stored total of checks (CONFIG TOT_CHKS) shown under it. After Esc the
// caller does not see Esc as the last key.
void LEVEL_SET(App& app, OptionSet& options);

// VAL_D_SETS: the VALID of every level field. Keeps the levels in order,
// highest first, by lowering values only:
//   OEXACT_LO <= totchks;
//   OPROB_HI <= OEXACT_LO - 1, OPROB_LO <= OPROB_HI;
//   OPOSS_HI <= OPROB_LO - 1,  OPOSS_LO <= OPOSS_HI;
// each rule on the results of the one before, with no lower bound. Then
// redraws every field of the form in force (app.gets) with the new values.
// No value is refused.
void VAL_D_SETS(App& app, OptionSet& options, int64_t totchks);

}  // namespace twin

#endif  // TWIN_OPTIONS_DUPE_LEVELS_H_
