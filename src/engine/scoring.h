// Pair scoring and duplicate levels of the check run: the compared parts
// (PARSE_STR of CCAST) of each picked field of the two records of a pair
// are matched with COMPARE, the hits add up in NUM_HITS, and DUPE_LVL
// classifies the pair, counts it, lists it and marks exact duplicates.
//
// The walk pairs each record with the next in key order, so the second
// record of one pair is the first of the next. The parts of a record are
// cut once, when the walk reaches it, and kept for the next pair: the same
// parts the run would get by going back to the record for each field,
// since nothing but deletion marks changes in the table during a run.
#ifndef TWIN_ENGINE_SCORING_H_
#define TWIN_ENGINE_SCORING_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/app.h"
#include "engine/check_run.h"
#include "engine/core/compare.h"
#include "platform/db/dbf.h"

namespace twin {

class PairScoring {
 public:
  // Binds the run's picked fields (FLDNAME, CHKSTRT, CHKLENS) to the data
  // table's fields. False, with *missing naming the field, when one is not
  // in the table.
  bool Bind(const CheckRun& run, const DbfTable& table, std::string* missing);

  // Cuts the parts of the table's current record as the pair's first
  // (CutOrig) or second (CutDupe) record; recno notes which record it is.
  void CutOrig(const DbfTable& table, uint32_t recno);
  void CutDupe(const DbfTable& table, uint32_t recno);
  // The second record becomes the first.
  void Advance();
  // The record whose parts are held as the first record; 0 when none.
  uint32_t orig_recno() const { return orig_recno_; }

  PairScore Score() const { return scorer_.Score(); }
  const PairScorer& scorer() const { return scorer_; }

 private:
  void Texts(const DbfTable& table);

  PairScorer scorer_{{}, {}};
  std::vector<int> field_index_;  // 0-based table field per picked field
  std::vector<Value> values_;
  std::vector<std::string> texts_;
  std::vector<std::string_view> views_;
  uint32_t orig_recno_ = 0;
  uint32_t dupe_recno_ = 0;
};

// Pair scoring: adds the hits of the pair held by scoring to run.num_hits.
// When COMPARE fails, shows "ERROR C<code>: in COMPARE()", leaves
// run.thits negative and returns false.
bool ScorePair(App& app, CheckRun& run, const PairScoring& scoring);

// DUPE_LVL: classifies run.num_hits by the run's levels (exact, then
// probable, then possible; gaps count nowhere), counts the pair, lists it
// (LST_REC) when its class is listed, and marks the second record of an
// exact pair when marking is on. The data table must stand on DUPEREC.
// False to stop the run (the printer was given up).
bool DUPE_LVL(App& app, CheckRun& run);

// The hit ranges of the run's options, as whole hit counts.
DupeLevels RunLevels(const OptionSet& opt);

}  // namespace twin

#endif  // TWIN_ENGINE_SCORING_H_
