// STATPRN: the statistics report of a check run on the printer, with its
// page header (STAT_HED) and page footer (STAT_FOT).
#ifndef TWIN_REPORTS_STATPRN_H_
#define TWIN_REPORTS_STATPRN_H_

#include <cstdint>
#include <string>
#include <vector>

#include "app/app.h"

namespace twin {

// What the report shows of a run.
struct StatisticsFigures {
  bool graphic = false;             // OPRN_GRPHI
  bool marked = false;              // OMARK_EXAC: the exact pairs' second records were marked
  std::string dbfpath;              // DBFPATH as stored
  std::string dbfname;              // DBFNAME as stored
  std::vector<std::string> fields;  // FLDNAME
  std::vector<int> checks;          // CHKLENS
  int64_t tot_chks = 0;             // TOT_CHKS
  int64_t nbr_recs = 0;             // NBR_RECS
  int64_t numdone = 0;              // NUMDONE
  int64_t exact = 0, probable = 0, possible = 0;
  // A check of several passes: each pass's checks and counts, the merged
  // figures and the records marked; empty passes for a check of one pass.
  struct Pass {
    int64_t tot_chks = 0, numdone = 0, exact = 0, probable = 0, possible = 0;
  };
  std::vector<Pass> passes;
  int64_t merged_pairs = 0, merged_groups = 0, merged_records = 0, marked_records = 0;
  // Pairs decided already in review; -1 when no decision on the table is
  // on record (the report then says nothing of them).
  int64_t decided = -1;
};

// STATPRN. The user may give up at the printer check; nothing is printed
// then. The report's date and time come from HIST_DAT's
// current record, the texts of its header and footer from MISC_DAT.
// False when the report was given up, at the printer check or while it
// was printed.
bool STATPRN(App& app, const StatisticsFigures& figures);

}  // namespace twin

#endif  // TWIN_REPORTS_STATPRN_H_
