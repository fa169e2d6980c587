// The state of one duplicate check run: the variables the run declares for
// its length and that every routine it calls (pair scoring, the progress
// displays, the listing, the history) reads and changes. CHK_SEC owns one
// CheckRun per run; tests build their own.
#ifndef TWIN_ENGINE_CHECK_RUN_H_
#define TWIN_ENGINE_CHECK_RUN_H_

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "config/options.h"

namespace twin {

// Private state of the progress displays and of the listing's output. Each
// is defined by the code that draws or writes; the run only keeps it alive
// from its first use to the end of the run.
struct ProgressState;
struct ListingState;
struct PairsState;
class PartRows;

struct CheckRun {
  // The run's own copies of the option variables, loaded from CONFIG
  // (FIL_OVARS). The abort dialogs, the report-file error and F10 change
  // them for this run only.
  OptionSet opt;

  // Fields of CONFIG's working record read at the start of the run, as
  // stored (blank-padded).
  std::string dbfpath;   // DBFPATH
  std::string dbfname;   // DBFNAME
  int64_t tot_chks = 0;  // TOT_CHKS: sum of the picked fields' check lengths

  // The temporary index (BLDNTX).
  int key_len = 0;             // KEY_LEN
  std::string express;         // EXPRESS: the concatenated, upper-cased fields
  std::string key_expression;  // the index key expression handed to the index store
  std::string ntxtimer;        // NTXTIMER: how long the index build took, "hh:mm:ss"

  // The current pair and its scoring.
  int64_t origrec = 0;   // ORIGREC: first record of the pair
  int64_t duperec = 0;   // DUPEREC: second record of the pair
  std::string tmpname;   // TMPNAME: name of the field being compared
  std::string orig;      // ORIG: its compared part in the first record
  std::string dupe;      // DUPE: its compared part in the second record
  int64_t num_hits = 0;  // NUM_HITS: hits of the pair so far
  int64_t thits = 0;     // THITS: hits of one field, or COMPARE's negative error code
  int64_t numchks = 0;   // NUMCHKS: check length of the field being compared

  int pgnum = 1;        // PGNUM: page number of the duplicate listing
  std::string stime;    // STIME: "HH:MM:SS" when the walk started
  bool hexrec = false;  // HEXREC: record numbers shown in hexadecimal

  // Colours of the statistics screen's values, bar and bar end.
  std::string pct1col, pct2col, txtcol;  // PCT1COL, PCT2COL, TXTCOL

  int64_t nbr_recs = 0;  // NBR_RECS: records of the data table, deleted ones included
  std::string fltexpr;   // FLTEXPR: the record filter (environment variable TWNFLT)
  bool fltset = false;   // FLTSET: a valid logical filter is in force
  int64_t numdone = 0;   // NUMDONE: pairs scored plus records passed over
  int pct = 0;           // PCT: length of the progress bar

  int64_t exctcnt = 0;  // EXCTCNT: pairs classified exact
  int64_t probcnt = 0;  // PROBCNT: pairs classified probable
  int64_t posscnt = 0;  // POSSCNT: pairs classified possible

  // The picked fields, in FLDS_DAT order (ONBR_PICKE elements).
  std::vector<std::string> fldname;  // FLDNAME: FIELD_NAME as stored
  std::vector<int> chklens;          // CHKLENS: CHK_LEN
  std::vector<int> chkstrt;          // CHKSTRT: CHK_STRT (1-based)
  // The fields shown in the listing, in FLDS_DAT order (ONBR_PRINT elements).
  std::vector<std::string> prnname;  // PRNNAME: trimmed FIELD_NAME
  std::vector<int> prnlen;           // PRNLEN: FIELD_LEN

  // The six listing header lines (MAKE_HEADE); the third ends in "Page: ".
  std::array<std::string, 6> header;

  // The compared parts of every record, cut while the index was built, so
  // that the walk scores pairs without reading them again; null when they
  // did not fit in memory (the walk then reads each record).
  std::shared_ptr<PartRows> rows;

  // The history record this run appended (stage 1); 0 when none was
  // appended, and then the later stages write nothing.
  uint32_t hist_recno = 0;

  // Set by the listing when a line of the report file could not be written
  // during this run; the run tells the user the report file is incomplete.
  bool report_write_failed = false;

  // The simple progress box's elapsed time and when it was last worked
  // out (the clock's milliseconds), so that a pass costs no time-of-day
  // lookup.
  std::string box_elapsed;
  int64_t box_checked_ms = -1;
  int box_attr = -1;  // attribute of INFO_COL, worked out when the box is drawn

  std::shared_ptr<ProgressState> progress;
  std::shared_ptr<ListingState> listing;
  // The pairs file of the run (engine/pairs_out.h); null when there is none
  // or it was given up.
  std::shared_ptr<PairsState> pairs;
};

}  // namespace twin

#endif  // TWIN_ENGINE_CHECK_RUN_H_
