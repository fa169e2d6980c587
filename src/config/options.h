// The option variables: the screens and the check run work on a copy of the
// configuration's option fields, loaded from the working record (record 2)
// and, by the options screen only, saved back to it.
#ifndef TWIN_CONFIG_OPTIONS_H_
#define TWIN_CONFIG_OPTIONS_H_

#include <cstdint>
#include <string>

#include "app/app.h"
#include "platform/core/status.h"
#include "platform/core/value.h"

namespace twin {

// The option set: one variable per field of the configuration's option
// group. The fields of whole numbers (no decimals) are held as integers;
// the levels may be fractions. Each owner (the options screen, the check run, UPD_CFG) creates its
// own.
struct OptionSet {
  bool OIGN_CASE = false;   // IGN_CASE
  bool OIGN_SPACE = false;  // IGN_SPACES
  bool OIGN_PUNCT = false;  // IGN_PUNCT
  bool OPRINT_RPT = false;  // PRINT_RPT
  bool OPRINT_STA = false;  // PRINT_STAT
  bool OPRN_GRPHI = false;  // PRN_GRPHIC
  bool OSHOW_STAT = false;  // SHOW_STATS
  bool OMARK_EXAC = false;  // MARK_EXACT
  Value OSET_LEVES;         // SET_LEVES, carried unchanged
  bool ORPT_2_FIL = false;  // RPT_2_FILE
  std::string ORPT_FNAME;   // RPT_FNAME, as stored (blank-padded)
  double OEXACT_LO = 0;     // EXACT_LO
  double OPROB_HI = 0;      // PROB_HI
  double OPROB_LO = 0;      // PROB_LO
  double OPOSS_HI = 0;      // POSS_HI
  double OPOSS_LO = 0;      // POSS_LO
  bool OPRN_EXACT = false;  // PRN_EXACT
  bool OPRN_PROB = false;   // PRN_PROB
  bool OPRN_POSS = false;   // PRN_POSS
  Value OPORT_NUM;          // PORT_NUM, carried unchanged
  int OPAGE_WIDT = 0;       // PAGE_WIDTH
  int ONBR_PICKE = 0;       // NBR_PICKED
  int ONBR_PRINT = 0;       // NBR_PRINT
};

// The record set: the rest of a configuration record, used only when a
// whole record is copied.
struct RecordSet {
  std::string OHEADER[6];  // HEADER1 .. HEADER6
  std::string ODBFNAME;    // DBFNAME
  std::string OFILE_SPEC;  // FILE_SPEC
  std::string ODBFPATH;    // DBFPATH
  int64_t OTOT_CHKS = 0;   // TOT_CHKS
};

// Loads the option set from the current record of the current work area
// (the configuration table); with a record set and a table that has HEADER1,
// the record group too.
void FIL_OVARS(App& app, OptionSet& options, RecordSet* record = nullptr);
// Writes the option set (and the record set, when given) into the current
// record and makes the change reach the disk: the first failure, if any.
Status SAV_OVARS(App& app, const OptionSet& options, const RecordSet* record = nullptr);
// Copies configuration record `source` (1 or 2) over the other one; the
// target becomes the current record. The configuration table must be the
// current work area. The first failure, if any; a record that cannot be
// read leaves both as they are.
Status UPD_CFG(App& app, int source);
// The consistency check of the stored configuration for a non-stop run,
// with its messages. The current work area is the same on return.
bool CHK_CONFIG(App& app);

}  // namespace twin

#endif  // TWIN_CONFIG_OPTIONS_H_
