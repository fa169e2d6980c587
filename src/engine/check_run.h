// The state of one duplicate check run that the steps after the plan share:
// the run's option copies (the abort dialogs, the report-file error and F10
// change them for this run only), the current pair, the counts and the
// progress displays' state. CHK_SEC owns one CheckRun per run; tests build
// their own.
#ifndef TWIN_ENGINE_CHECK_RUN_H_
#define TWIN_ENGINE_CHECK_RUN_H_

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "config/options.h"
#include "engine/check_plan.h"
#include "engine/core/compare.h"

namespace twin {

// Private state of the progress displays, defined by the code that draws;
// the run only keeps it alive from its first use to the end of the run.
struct ProgressState;

// Why a check run stopped marking duplicates.
struct MarkStop {
  bool changed = false;  // the file is not the size it had when the run began
  std::string why;       // the host's words, or the file's size then and now
  bool stopped() const { return !why.empty(); }
};

struct CheckRun {
  // The design as read at the start of the run; nothing changes it.
  CheckPlan plan;
  // The run's own copies of the option variables (ReadCheckPlan reads them);
  // the abort dialogs, the report-file error and F10 change them.
  OptionSet opt;

  std::string ntxtimer;  // NTXTIMER: how long the index build took, "hh:mm:ss"

  // The current pair.
  int64_t origrec = 0;   // ORIGREC: first record of the pair
  int64_t duperec = 0;   // DUPEREC: second record of the pair
  int64_t num_hits = 0;  // NUM_HITS: hits of the pair

  std::string stime;    // STIME: "HH:MM:SS" when the walk started
  bool hexrec = false;  // HEXREC: record numbers shown in hexadecimal

  // Colours of the statistics screen's values, bar and bar end.
  std::string pct1col, pct2col, txtcol;  // PCT1COL, PCT2COL, TXTCOL

  int64_t nbr_recs = 0;  // NBR_RECS: records of the data table, deleted ones included
  int64_t numdone = 0;   // NUMDONE: pairs scored plus records passed over
  int pct = 0;           // PCT: length of the progress bar

  DupeCounters counts;  // EXCTCNT, PROBCNT, POSSCNT

  // The six listing header lines (MAKE_HEADE); the third ends in "Page: ".
  std::array<std::string, 6> header;

  // The history record this run appended (stage 1); 0 when none was
  // appended, and then the later stages write nothing.
  uint32_t hist_recno = 0;
  // DATE_CHKD and TIME_CHKD as the history's stage 2 wrote them; a later
  // pass of the same check writes pass 1's (set before its stage 2).
  int32_t chkd_day = 0;
  std::string chkd_time;

  // A check of several passes: the pass this run's walk is of (1-based)
  // and how many there are; 0 in a check of one pass.
  int pass_no = 0;
  int pass_count = 0;
  // A check of several passes, after its last walk: each walked pass's
  // figures, and those of the pairs joined across the passes.
  struct PassSummary {
    int64_t tot_chks = 0;
    int64_t numdone = 0;
    DupeCounters counts;
  };
  std::vector<PassSummary> passes;
  int64_t merged_pairs = 0, merged_groups = 0, merged_records = 0;
  int64_t marked_records = 0;   // records this run marked
  bool marks_withheld = false;  // stopped before the last walk ended: nothing marked

  // The size of the data table's file when the run began (-1: not known).
  int64_t table_bytes = -1;
  // Why the walk stopped marking, empty while it has not: the table changed
  // under it (another program cut or grew the file), or a mark could not
  // be read or written.
  MarkStop mark_stop;

  // Each record's CRC-32 without its deletion mark, as the pass read it
  // (record r at r - 1); filled only for a run whose pairs are kept.
  std::vector<uint32_t> record_sums;

  // Pairs of the run decided already in review on unchanged records, and
  // whether any decision on the table is on record (only then are they
  // told).
  int64_t decided_already = 0;
  bool decisions_known = false;

  // The end-of-check box offers the review of the run's pairs, and the
  // user asked for it there.
  bool review_offered = false;
  bool review_asked = false;

  std::shared_ptr<ProgressState> progress;
};

// The counts the listing's footer and page lines show.
inline ListingCounts CountsOf(const CheckRun& run) {
  return {run.plan.tot_chks, run.counts.exact, run.counts.probable, run.counts.possible};
}

}  // namespace twin

#endif  // TWIN_ENGINE_CHECK_RUN_H_
