// The passes screen: the extra passes of the check design (config/passes.h)
// and the design's two settings, the join across passes and the blank rule.
//
// Pass 1 is shown as the other set-up screens made it (the picked fields in
// table order, their total of checks and the levels of Options/Setup) and
// is not changed here. Passes 2 to 4 are added, changed and removed here:
// fields picked from the data table's field list in the order their key is
// built, the check designations of each field, and the pass's three levels.
// The screen works on a copy of TWIN6P.DAT: F10 writes it (a failed write
// leaves the old table), Esc leaves it as it was. Nothing of the other
// control tables is written.
#ifndef TWIN_SELECTION_PASSES_SEC_H_
#define TWIN_SELECTION_PASSES_SEC_H_

#include <string>
#include <vector>

#include "app/app.h"
#include "config/passes.h"

namespace twin {

// A field of the data table as FLDS_DAT lists it.
struct DataField {
  std::string name;  // trimmed
  std::string type;  // "C", "N", "D" or "L"
  int length = 0;
};

// The host path of TWIN6P.DAT in the session's home ("" without a home).
std::string PassesPath(App& app);

// True when the design in the home has passes beyond the first (a table
// that is refused counts as none).
bool HasExtraPasses(App& app);

// The key expression estimate and the key length of a pass's fields, as
// Field Selection measures its picks (kEmptyExprLen plus each field's name
// and KeyOverhead; the sum of the widths). Fields the list does not hold
// add nothing.
struct PassKeyMeasure {
  int exprlen = 0;
  int keylen = 0;
};
PassKeyMeasure MeasurePassKey(const std::vector<std::string>& names,
                              const std::vector<DataField>& fields);

// The line of the passes list for a pass: its number, its fields in key
// order (cut to fit), its total of checks and its levels in force.
std::string PassListLine(int pass_no, const std::vector<std::string>& names, int total,
                         const PassLevels& levels);

// PASSES_SEC: the screen. Leaves LastKey F10 when the design was written,
// Esc otherwise.
void PASSES_SEC(App& app);

}  // namespace twin

#endif  // TWIN_SELECTION_PASSES_SEC_H_
