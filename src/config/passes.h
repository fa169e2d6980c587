// The extra passes of a check design and the design's own settings, kept in
// the control table "TWIN6P.DAT" of the home.
//
// Pass 1 is the design of the other control tables (the fields picked in
// FLDS_DAT, their check designations, CONFIG's levels). Passes 2 to 4 each
// have their own fields, in the order their key is built, their own check
// designations and their own three levels. Each pass is sorted and walked on
// its own; the pairs of all passes are then joined into duplicate groups.
//
// The table is a plain dBase III table (no memo), so that other tools can
// write a design too: one record per picked field of passes 2-4, and one
// settings record with PASS_NO 0.
//
// | Field        | Type | Holds                                               |
// |--------------|------|-----------------------------------------------------|
// | `PASS_NO`    | N 1  | 2, 3 or 4; 0 for the settings record                |
// | `KEY_ORDER`  | N 2  | 1, 2, ... without gaps: the field's place in the key |
// | `FIELD_NAME` | C 10 | the data table's field, at most once per pass       |
// | `CHK_STRT`   | N 3  | the check designation, as in TWIN6A.DAT             |
// | `CHK_LEN`    | N 3  |                                                     |
// | `EXACT_LO`, `PROB_HI`, `PROB_LO`, `POSS_HI`, `POSS_LO` | N 3 | the pass's levels, on its KEY_ORDER 1 record; all 0: T, T-1, T-2 |
// | `JOIN_CLASS` | C 1  | settings record only: E, P (blank), 2 or A          |
// | `BLANK_RULE` | C 1  | settings record only: blank, or N                   |
//
// A home without the table, or with no record in it, is a one-pass design
// scored as always.
#ifndef TWIN_CONFIG_PASSES_H_
#define TWIN_CONFIG_PASSES_H_

#include <string>
#include <vector>

#include "platform/core/status.h"
#include "platform/db/dbf.h"

namespace twin {

inline constexpr const char* kPassesFileName = "TWIN6P.DAT";
inline constexpr int kMaxPasses = 4;  // pass 1 and at most three more

// One picked field of an extra pass.
struct PassField {
  std::string name;  // FIELD_NAME, upper case, no trailing blanks
  int chk_strt = 0;  // CHK_STRT, 1-based start of the compared part
  int chk_len = 0;   // CHK_LEN, number of checks
};

// The three levels of a pass, as hit counts; all 0 means the defaults
// T, T-1, T-2 of the pass's total T.
struct PassLevels {
  int exact_lo = 0, prob_hi = 0, prob_lo = 0, poss_hi = 0, poss_lo = 0;
  bool unset() const { return !exact_lo && !prob_hi && !prob_lo && !poss_hi && !poss_lo; }
};

struct ExtraPass {
  std::vector<PassField> fields;  // in key order (KEY_ORDER 1, 2, ...)
  PassLevels levels;
  int TotalChecks() const;  // the sum of the CHK_LEN
  // The levels in force: `levels`, or T, T-1, T-2 when unset.
  PassLevels Effective() const;
};

// Which pairs join duplicate groups across the passes.
enum class JoinClass : char {
  kExact = 'E',          // exact pairs only
  kProbable = 'P',       // exact and probable (the default; blank in the table)
  kTwoPasses = '2',      // exact, and probable only when two passes find the pair
  kAll = 'A',            // every classified pair
};

// How a compared stretch that is blank in both records scores.
enum class BlankRule : char {
  kHits = ' ',    // as always: its checks score as hits
  kNoHit = 'N',   // no hit (its checks stay in the total), in every pass
};

struct PassesDesign {
  std::vector<ExtraPass> extra;  // passes 2, 3, 4 in order
  JoinClass join = JoinClass::kProbable;
  BlankRule blank = BlankRule::kHits;

  int PassCount() const { return 1 + static_cast<int>(extra.size()); }
  // Everything as a one-pass design of the Parts: no extra pass, the
  // default join and blank rule.
  bool IsDefault() const {
    return extra.empty() && join == JoinClass::kProbable && blank == BlankRule::kHits;
  }
};

// The layout of TWIN6P.DAT, in field order.
std::vector<DbfFieldSpec> PassesTableSpecs();

// Reads TWIN6P.DAT (a host path). A file that does not exist, or holds no
// record, gives the default design. A table that breaks the rules above (a
// version byte other than 0x03, a field of the layout missing or of another
// type, width or decimals, a pass number out of range or with a gap, a key
// order with a gap, a field twice in a pass, a total below 4, levels out of
// order, a JOIN_CLASS or BLANK_RULE not listed or on a pass record, a pass's
// field filled on the settings record) is refused: the status's message
// names the pass and the reason ("Pass 3: key order 2 is missing."), in one
// line that fits a message box.
Status LoadPasses(const DbEnv& env, const std::string& host_path, PassesDesign* design);

// Writes the design to TWIN6P.DAT (a host path), replacing what the file
// held, through a new file put in its place, so that a failed write leaves
// the old design as it was. The default design writes the table empty.
Status SavePasses(const DbEnv& env, const std::string& host_path, const PassesDesign& design);

// Checks an extra pass against the data table the run is about to check:
// every field is in the table, of a type the key can hold, and its compared
// part lies within its width. "" when it is sound, else the reason, naming
// the pass ("Pass 2: field SOC_SEC_ID is not in the table.").
std::string CheckPassAgainstTable(const ExtraPass& pass, int pass_no, const DbfTable& table);

}  // namespace twin

#endif  // TWIN_CONFIG_PASSES_H_
