/*
 * Scores a pair of records on the picked fields and turns the hits into a class, a count, a
 * listing entry, a deletion mark and a pairs-file row. Bind comes first, as it sizes the vectors
 * that each cut fills; CutOrig and CutDupe then load the two records. ScorePair adds to
 * run.num_hits, which DUPE_LVL reads; neither clears it, so the caller must do so between pairs.
 * Advance lets the next pair cut only its second record.
 */
#include "engine/scoring.h"

#include <cmath>

#include "dialogs/messages.h"
#include "dialogs/run_errors.h"
#include "engine/bldntx.h"
#include "engine/pairs_out.h"
#include "platform/db/workarea.h"
#include "reports/listing_out.h"

namespace twin {

// After a false return field_index_ still holds -1 from the missing field on, so no record may be
// cut until a later Bind succeeds.
bool PairScoring::Bind(const CheckRun& run, const DbfTable& table, std::string* missing) {
  const size_t n = run.fldname.size();
  std::vector<CheckDesign> design = CheckDesignOf(run.chkstrt, run.chklens);
  field_index_.assign(n, -1);
  for (size_t i = 0; i < n; ++i) {
    int idx = table.FieldIndex(run.fldname[i]);
    if (idx < 0) {
      *missing = run.fldname[i];
      // For a name of blanks only, find_last_not_of gives npos; adding 1 wraps to 0 and the whole
      // text is erased.
      missing->erase(missing->find_last_not_of(' ') + 1);
      return false;
    }
    field_index_[i] = idx;
  }
  scorer_ = PairScorer(std::move(design),
                       IgnoreOptions{run.opt.OIGN_CASE, run.opt.OIGN_SPACE, run.opt.OIGN_PUNCT});
  values_.assign(n, Value());
  texts_.assign(n, std::string());
  views_.assign(n, std::string_view());
  orig_recno_ = dupe_recno_ = 0;
  return true;
}

void PairScoring::Texts(const DbfTable& table) {
  for (size_t i = 0; i < field_index_.size(); ++i) {
    const DbfField& f = table.field(field_index_[i]);
    table.ReadField(field_index_[i], &values_[i]);
    CcastInto(f.type, values_[i], f.length, f.decimals, &texts_[i]);
    // The view points into texts_[i], which the next cut of either record overwrites.
    views_[i] = texts_[i];
  }
}

void PairScoring::CutOrig(const DbfTable& table, uint32_t recno) {
  Texts(table);
  scorer_.SetOrig(views_);
  orig_recno_ = recno;
}

void PairScoring::CutDupe(const DbfTable& table, uint32_t recno) {
  Texts(table);
  scorer_.SetDupe(views_);
  dupe_recno_ = recno;
}

void PairScoring::Advance() {
  scorer_.Advance();
  orig_recno_ = dupe_recno_;
  dupe_recno_ = 0;
}

bool ScorePair(App& app, CheckRun& run, const PairScoring& scoring) {
  PairScore score = scoring.Score();
  // Hits are added even when the score carries an error.
  run.num_hits += score.hits;
  run.thits = 0;
  if (score.ok()) return true;
  run.thits = score.error;
  size_t f = static_cast<size_t>(score.error_field);
  // A negative error_field becomes a huge size_t here and fails the test, so the parts are indexed
  // only for a real field.
  if (f < run.fldname.size()) {
    run.tmpname = run.fldname[f];
    run.numchks = run.chklens[f];
    run.orig = scoring.scorer().orig_parts()[f];
    run.dupe = scoring.scorer().dupe_parts()[f];
  }
  MSG(app, {CompareErrorMessage(score.error)});
  return false;
}

DupeLevels RunLevels(const OptionSet& o) {
  // Lower ends round up and upper ends down, so that a fractional level
  // takes the same whole hit counts as the comparison with it would.
  auto lo = [](double v) { return static_cast<int64_t>(std::ceil(v)); };
  auto hi = [](double v) { return static_cast<int64_t>(std::floor(v)); };
  DupeLevels l;
  l.exact_lo = lo(o.OEXACT_LO);
  // With OPROB_LO 7.5 and OPROB_HI 9.5 the bounds become 8 and 9.
  l.prob_lo = lo(o.OPROB_LO);
  l.prob_hi = hi(o.OPROB_HI);
  l.poss_lo = lo(o.OPOSS_LO);
  l.poss_hi = hi(o.OPOSS_HI);
  return l;
}

bool DUPE_LVL(App& app, CheckRun& run) {
  const OptionSet& o = run.opt;
  const bool listing = o.OPRINT_RPT || o.ORPT_2_FIL;
  bool result = true;
  const DupeLevel level = LevelOfHits(run.num_hits, RunLevels(o));
  bool listed = false;  // the class switch selects the pair
  bool marked = false;  // this run set the duplicate's mark
  switch (level) {
    case DupeLevel::kExact: {
      ++run.exctcnt;
      listed = o.OPRN_EXACT;
      // A false answer does not return at once: the mark and the pairs row below are still
      // handled.
      if (listing && o.OPRN_EXACT) result = LST_REC(app, run, "EXCT");
      if (o.OMARK_EXAC) {
        WorkArea& data = app.areas->Current();
        if (data.RecNo() != run.duperec) data.GoTo(static_cast<uint32_t>(run.duperec));
        // A record already deleted is left alone, and marked stays false for it.
        if (data.RecNo() == run.duperec && !data.Deleted()) {
          for (;;) {
            DbStatus s = data.Delete();
            if (s.ok()) {
              marked = true;
              break;
            }
            ErrorChoice c = RunErrorWindow(app, DbRunError(s, "DBF", "DELETE", data.path()));
            if (c == ErrorChoice::kRetry) continue;
            // Ignore goes on without the mark; any other choice but Retry stops the run.
            if (c != ErrorChoice::kIgnore) result = false;
            break;
          }
        }
      }
      break;
    }
    case DupeLevel::kProbable:
      ++run.probcnt;
      listed = o.OPRN_PROB;
      if (listing && o.OPRN_PROB) result = LST_REC(app, run, "Prob");
      break;
    case DupeLevel::kPossible:
      ++run.posscnt;
      listed = o.OPRN_POSS;
      if (listing && o.OPRN_POSS) result = LST_REC(app, run, "Poss");
      break;
    case DupeLevel::kNone:
      break;
  }
  // The pairs file takes the pairs the listing's class switches select,
  // whether or not the listing goes anywhere.
  if (listed && !PairsRow(app, run, level, marked)) result = false;
  return result;
}

}  // namespace twin
