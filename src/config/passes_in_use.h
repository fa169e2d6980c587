// The passes of the home's check design as a run takes them: read from
// TWIN6P.DAT and checked against the data table the run is about to check,
// so that a design that no longer fits the table refuses the run before
// anything is written.
#ifndef TWIN_CONFIG_PASSES_IN_USE_H_
#define TWIN_CONFIG_PASSES_IN_USE_H_

#include <string>

#include "config/passes.h"
#include "platform/db/dbf.h"
#include "platform/fs/dospath.h"

namespace twin {

// The host path of TWIN6P.DAT in the home (a DOS directory ending in a
// backslash); "" when the home is not set or has no host path.
std::string PassesHostPath(const DosFs& fs, const std::string& home);

// Reads the home's design into *design (LoadPasses) and checks every extra
// pass against `table` (CheckPassAgainstTable). "" when the run can use it;
// else the reason, naming the pass, and *design is the default design.
std::string ReadPassesFor(const DbEnv& env, const DosFs& fs, const std::string& home,
                          const DbfTable& table, PassesDesign* design);

// The lines of the message that refuses a run for `reason`.
std::vector<std::string> PassesRefusalLines(const std::string& reason);

}  // namespace twin

#endif  // TWIN_CONFIG_PASSES_IN_USE_H_
