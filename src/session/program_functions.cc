/*
 * Registers the check functions with an expression function table and fills slots 0 to 4 of
 * app.sections with routines that take the App.
 */
#include "session/program_functions.h"

#include "engine/chk_sec.h"
#include "engine/core/check_functions.h"
#include "options/opt_sec.h"
#include "options/rpt_name.h"
#include "review/keeper.h"
#include "review/review.h"
#include "selection/fil_sec.h"
#include "selection/fld_sec.h"
#include "selection/n2c_sec.h"

namespace twin {

void RegisterProgramFunctions(ExprFunctions& functions) { RegisterCheckFunctions(&functions); }

void InstallSections(App& app) {
  app.sections[0] = FIL_SEC;
  app.sections[1] = FLD_SEC;
  app.sections[2] = N2C_SEC;
  app.sections[3] = OPT_SEC;
  app.sections[4] = [](App& a) {
    CheckSettings settings;
    settings.report_name = RPT_NAME;
    // Lent to settings by address, so it must live until CHK_SEC returns; each run of slot 4
    // starts with a new one.
    CheckKeeper keeper;
    settings.keeper = &keeper;
    settings.review = ReviewPairs;
    a.last_check = CHK_SEC(a, settings);
  };
}

}  // namespace twin
