#include "engine/walk.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>

#include "dialogs/messages.h"
#include "dialogs/run_errors.h"
#include "engine/progress.h"
#include "platform/db/workarea.h"

namespace twin {
namespace {

// The most pairs counted at once between two looks at the keyboard.
constexpr size_t kMostQuietPairs = 256;

enum class FilterAnswer { kPassOver, kCompare, kStop };

// The record filter on the record in view. A filter that cannot be
// evaluated goes to the error window: Retry evaluates it again, Ignore
// compares the record as if the filter were false, Break and Quit end the
// walk.
FilterAnswer EvalFilter(App& app, CompiledExpr& filter, uint32_t recno, const WorkArea& data) {
  for (;;) {
    const Value* v = filter.Evaluate();
    if (v != nullptr && v->is_logical()) {
      return v->logical() ? FilterAnswer::kPassOver : FilterAnswer::kCompare;
    }
    RunError e;
    e.subsystem = "EXPR";
    e.operation = "FILTER";
    e.message = "Record filter on record " + std::to_string(recno) + ": " +
                (v == nullptr ? filter.error().message() : std::string("not a logical value"));
    e.filename = data.path();
    switch (RunErrorWindow(app, e)) {
      case ErrorChoice::kRetry:
        continue;
      case ErrorChoice::kIgnore:
        return FilterAnswer::kCompare;
      default:
        return FilterAnswer::kStop;
    }
  }
}

}  // namespace

std::string_view WalkPair::ListedBytes(bool dupe, size_t column) const {
  if (design == nullptr || rows == nullptr || column >= design->listed.size()) return {};
  const int k = design->listed[column];
  if (k < 0) return {};
  return rows->Kept(dupe ? dupe_row : orig_row, static_cast<size_t>(k));
}

namespace {

// The host's reason at the end of a table-layer message ("Cannot read
// PATH: reason"), so that the message box need not show the whole path.
std::string HostReason(const std::string& message) {
  const size_t colon = message.rfind(": ");
  return colon == std::string::npos ? message : message.substr(colon + 2);
}

std::string SizeChange(int64_t now, int64_t then) {
  return "Its file is now " + std::to_string(now) + " bytes, not " + std::to_string(then) + ".";
}

}  // namespace

bool MarkDuplicate(WorkArea& data, uint32_t recno, int64_t table_bytes, bool* marked,
                   MarkStop* stop) {
  *marked = false;
  const DbfTable& table = *data.table();
  int64_t now = 0;
  if (table_bytes >= 0) {
    Status s = table.FileLength(&now);
    if (!s.ok()) {
      stop->why = HostReason(s.message()) + ".";
      return false;
    }
    if (now != table_bytes) {
      stop->changed = true;
      stop->why = SizeChange(now, table_bytes);
      return false;
    }
  }
  Status s = data.DeleteAt(recno);
  if (s.ok()) {
    *marked = true;
    return true;
  }
  // A file cut between the look at its size and the mark.
  if (s.code() == StatusCode::kCorrupt && table.FileLength(&now).ok() && table_bytes >= 0 &&
      now != table_bytes) {
    stop->changed = true;
    stop->why = SizeChange(now, table_bytes);
  } else {
    stop->why = HostReason(s.message()) + ".";
  }
  return false;
}

bool WalkPairs(App& app, CheckRun& run, const WalkInput& in) {
  CheckOrder& order = *in.order;
  CheckRows& rows = order.rows();
  const DupeLevels levels = run.plan.levels();
  order.set_listed_from(levels.poss_lo);
  const size_t size = order.size();
  // The listed fields' comparison texts of the pair's two records, and
  // the ones made for them (of fields other than character fields).
  std::vector<std::string> made[2];
  std::vector<std::string_view> texts[2];
  // The order position each of texts holds, so that a record listed as a
  // pair's second and then as the next pair's first is read once.
  size_t texts_at[2] = {SIZE_MAX, SIZE_MAX};
  Value scratch;
  const DbfTable& table = *in.data->table();

  // Makes position pos of the order ready; a work file that cannot be read
  // ends the walk after the error window.
  Status read_error;
  auto at = [&](size_t pos, uint32_t* recno, size_t* row) {
    if (order.At(pos, recno, row, &read_error)) return true;
    (void)RunErrorWindow(app, DbRunError(read_error, "NTX", "READ", order.work_file()));
    return false;
  };
  size_t pos = 0;
  uint32_t recno = 0;
  size_t orig_row = 0, dupe_row = 0;
  // Set by every way out of the loop but its two ends: the last record
  // in key order, or NUMDONE reaching the table's records.
  bool stopped = false;
  // A record in key order is either passed over or starts a pair, so the
  // walk is done when NUMDONE reaches the records but the last.
  PhaseLines lines(app, "checking", run.nbr_recs - 1);
  while (pos < size && run.numdone < run.nbr_recs) {
    lines.At(run.numdone);
    if (run.opt.OSHOW_STAT) StatRefresh(app, run);
    if (CHKABORT(app, run) || !at(pos, &recno, &orig_row)) {
      stopped = true;
      break;
    }
    if (in.filter != nullptr) {
      in.filter_data->StandOnRow(recno, orig_row, rows.Deleted(orig_row));
      FilterAnswer a = EvalFilter(app, *in.filter, recno, *in.data);
      if (a == FilterAnswer::kStop) {
        stopped = true;
        break;
      }
      if (a == FilterAnswer::kPassOver) {
        ++run.numdone;
        if (!run.opt.OSHOW_STAT)
          SimpleBoxUpdate(app, run);
        else
          StatFilterState(app, run, true);
        ++pos;
        continue;
      }
      StatFilterState(app, run, false);
    }
    // A stretch of pairs whose hits, worked out ahead, no class takes is
    // counted at once: such a pair is only counted and shown, and nothing
    // else can be seen of it. The keyboard is looked at again after it.
    // (Without a filter or the statistics display, which show each pair.)
    if (in.filter == nullptr && !run.opt.OSHOW_STAT && run.num_hits == 0 && pos + 1 < size) {
      size_t ready = 0;
      const int32_t* hits = order.HitsFrom(pos, &ready);
      const size_t most = std::min({ready, size - 1 - pos, kMostQuietPairs,
                                    static_cast<size_t>(run.nbr_recs - run.numdone)});
      size_t n = 0;
      while (n < most && !NeighbourScores::MayReach(hits[n], levels.poss_lo)) ++n;
      if (n > 0) {
        uint32_t last = 0;
        if (!at(pos + n - 1, &last, &orig_row) || !at(pos + n, &recno, &dupe_row)) {
          stopped = true;
          break;
        }
        run.origrec = last;
        run.duperec = recno;
        run.numdone += static_cast<int64_t>(n);
        pos += n;
        SimpleBoxUpdate(app, run);
        continue;
      }
    }
    run.origrec = recno;
    if (++pos >= size) break;
    if (!at(pos, &recno, &dupe_row)) {
      stopped = true;
      break;
    }
    run.duperec = recno;
    if (run.opt.OSHOW_STAT) StatPairNumbers(app, run);
    const PairScore score = order.Score(pos - 1, orig_row, dupe_row);
    run.num_hits += score.hits;
    if (!score.ok()) {
      MSG(app, {CompareErrorMessage(score.error)});
      stopped = true;
      break;
    }
    ++run.numdone;
    if (!run.opt.OSHOW_STAT)
      SimpleBoxUpdate(app, run);
    else
      StatPairHits(app, run);

    const DupeDecision decision = DecidePair(run.num_hits, levels, RunSwitches(run.opt));
    if (decision.level != DupeLevel::kNone) {
      bool go_on = true;
      run.counts.Add(decision.level);
      const bool want_texts = decision.list || (in.sink != nullptr && in.sink->WantsTexts());
      if (want_texts) {
        const size_t pair_pos[2] = {pos - 1, pos};
        if (texts_at[1] == pair_pos[0]) {
          // Swapping the vectors moves no string: the views stay valid.
          std::swap(made[0], made[1]);
          std::swap(texts[0], texts[1]);
          texts_at[0] = pair_pos[0];
          texts_at[1] = SIZE_MAX;
        }
        for (int i = 0; i < 2; ++i) {
          if (texts_at[i] != pair_pos[i]) {
            ListedTexts(*in.design, table,
                        order.KeptSlot(pair_pos[i], i == 0 ? orig_row : dupe_row), &made[i],
                        &texts[i], &scratch);
            texts_at[i] = pair_pos[i];
          }
        }
      }
      if (decision.list && in.listing != nullptr) {
        ListedPair listed;
        listed.orig_recno = static_cast<uint32_t>(run.origrec);
        listed.dupe_recno = static_cast<uint32_t>(run.duperec);
        listed.hits = run.num_hits;
        listed.class_text = DupeClassText(decision.level);
        listed.orig_texts = texts[0];
        listed.dupe_texts = texts[1];
        go_on = LST_REC(*in.listing, run.opt, listed, CountsOf(run));
      }
      // The mark is set whatever the listing answered.
      bool marked = false;
      bool marked_now = false;
      if (decision.mark) {
        if (rows.Deleted(dupe_row)) {
          marked = true;
        } else {
          if (!MarkDuplicate(*in.data, static_cast<uint32_t>(run.duperec), run.table_bytes, &marked,
                             &run.mark_stop))
            go_on = false;
          marked_now = marked;
        }
        if (marked) rows.SetDeleted(dupe_row, true);
      }
      if (in.sink != nullptr) {
        WalkPair pair;
        pair.level = decision.level;
        pair.hits = run.num_hits;
        pair.orig_recno = static_cast<uint32_t>(run.origrec);
        pair.dupe_recno = static_cast<uint32_t>(run.duperec);
        pair.marked = marked;
        pair.marked_now = marked_now;
        pair.selected = decision.selected;
        pair.design = in.design;
        pair.rows = &rows;
        pair.orig_row = orig_row;
        pair.dupe_row = dupe_row;
        pair.orig_texts = texts[0];
        pair.dupe_texts = texts[1];
        if (!in.sink->OnPair(pair)) go_on = false;
      }
      if (!go_on) {
        stopped = true;
        break;
      }
    }
    run.num_hits = 0;
  }
  if (!stopped) lines.Finish();
  return !stopped;
}

}  // namespace twin
