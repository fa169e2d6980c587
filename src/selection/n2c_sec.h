// Check designations (the "Number of Checks" screen): for each picked field
// the user says from which character on and for how many characters it is
// compared. One compared character position is one check; the total number
// of checks is the highest hit count a pair of records can reach, and F10
// stores the designations and sets the duplicate levels from that total.
//
// The screen lists the picked fields of the field-designation table
// (FLDS_DAT) in table order; Enter opens the Check Designations dialog for
// the highlighted field. Nothing is stored before F10; Esc drops every
// change of the visit.
#ifndef TWIN_SELECTION_N2C_SEC_H_
#define TWIN_SELECTION_N2C_SEC_H_

#include <string>
#include <vector>

#include "app/app.h"
#include "dialogs/pick_list.h"

namespace twin {

// The fewest checks a design must have in all before the screen is left.
inline constexpr int kMinTotalChecks = 4;

// The working state while the screen is open: one row per picked field.
struct CheckDesign {
  int nbrpick = 0;                     // NBRPICK: rows
  std::vector<std::string> fldname;    // FLDNAME: names as stored
  std::vector<int> fldlen;             // FLDLEN
  std::vector<int> chkstrt;            // CHKSTRT: first compared position, from 1
  std::vector<int> chklen;             // CHKLEN: number of checks
  std::vector<std::string> n2c_array;  // N2C_ARRAY: display lines
  PickState list;                      // ELEMENT (the row being edited) and OLD_POS
};

// Reads the first NBR_PICKED picked records of FLDS_DAT (fewer when the
// table holds fewer). A start of 0 reads as 1; a number of checks of 0 as
// the field's length, at most 4. The display lines are built.
CheckDesign LoadCheckDesign(App& app);

// A row's display line (row from 1): the name padded to 11 characters,
// then start, end and number of checks, each right-aligned in 6 columns,
// separated by " │ ": 38 characters.
std::string CheckLine(const CheckDesign& design, int row);

// The total of the numbers of checks (ATOTAL) and their mean rounded to a
// whole number (AAVERAGE).
int TotalChecks(const CheckDesign& design);
int AverageChecks(const CheckDesign& design);

// VCHKSTRT: the start just typed for row ELEMENT. 0 is refused silently;
// anything outside 1 to the field's length - 1 is refused with a message;
// an accepted start redraws "Maximum Checks:".
bool VCHKSTRT(App& app, CheckDesign& design);
// VCHKLEN: the number of checks just typed for row ELEMENT. 0 is refused
// silently; anything outside 1 to length - start + 1 with a message.
bool VCHKLEN(App& app, CheckDesign& design);

// CHK_GET: the Check Designations dialog for row ELEMENT; edits its start
// and number of checks as one form. A field of length 1 cannot be
// designated (a message says so).
void CHK_GET(App& app, CheckDesign& design);

// N2C_SEC: the screen. Returns at once unless the progress level is 5.
// Afterwards LASTKEY is Esc when the user abandoned the screen and nothing
// was stored.
void N2C_SEC(App& app);

}  // namespace twin

#endif  // TWIN_SELECTION_N2C_SEC_H_
