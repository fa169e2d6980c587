#include "engine/walk.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "dialogs/messages.h"
#include "engine/core/ranges.h"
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
  if (design == nullptr || column >= design->listed.size()) return {};
  const int k = design->listed[column];
  if (k < 0) return {};
  if (const char* kept = dupe ? dupe_kept : orig_kept) {
    const KeptField& f = design->kept[static_cast<size_t>(k)];
    return std::string_view(kept + f.offset, f.length);
  }
  if (rows == nullptr) return {};
  return rows->Kept(dupe ? dupe_row : orig_row, static_cast<size_t>(k));
}

namespace {

// The host's reason at the end of a table-layer message ("Cannot read
// PATH: reason"), so that the message box need not show the whole path;
// a message without one is shown whole.
std::string HostReason(const Status& s) {
  std::string reason = StatusReason(s);
  return reason.empty() ? s.message() : reason;
}

std::string SizeChange(int64_t now, int64_t then) {
  return "Its file is now " + std::to_string(now) + " bytes, not " + std::to_string(then) + ".";
}

}  // namespace

bool TableStillWhole(const DbfTable& table, int64_t table_bytes, MarkStop* stop) {
  if (table_bytes < 0) return true;
  int64_t now = 0;
  Status s = table.FileLength(&now);
  if (!s.ok()) {
    stop->why = HostReason(s) + ".";
    return false;
  }
  if (now != table_bytes) {
    stop->changed = true;
    stop->why = SizeChange(now, table_bytes);
    return false;
  }
  return true;
}

bool MarkDuplicate(WorkArea& data, uint32_t recno, int64_t table_bytes, bool* marked,
                   MarkStop* stop) {
  *marked = false;
  const DbfTable& table = *data.table();
  int64_t now = 0;
  if (!TableStillWhole(table, table_bytes, stop)) return false;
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
    stop->why = HostReason(s) + ".";
  }
  return false;
}

namespace {

// The listing's file lines and the pairs file's rows of the classified
// pairs of the key order, made ahead of the walk on several threads, one
// chunk of positions at a time: while the walk takes the pairs of one
// chunk, the next is made. The walk still takes every pair in order and
// decides about it itself (its counts, page ends, marks and groups); it
// finds a pair's lines and row made, and makes them itself when not (the
// printer is on, a switch changed since). What a pair's lines and row hold
// depends only on the pair, never on the chunk it was made in.
class PairsAhead {
 public:
  struct Made {
    size_t pos = 0;  // the position of the pair's first record
    bool lines = false, row = false;
    size_t lines_at = 0, lens[3] = {0, 0, 0};
    size_t row_at = 0, head_len = 0, row_len = 0;
    uint32_t block = 0;  // the buffer that holds them
  };

  PairsAhead(const WalkInput& in, const DbfTable& table)
      : in_(in), table_(table), rows_(&in.order->rows()), workers_(in.order->threads()) {
    chunk_ = in.chunk > 0 ? in.chunk : kWalkChunk;
    // The kept slots of two chunks, the one the walk is in and the one
    // made ahead, are read after the last one was asked for.
    const size_t held = in.order->kept_held();
    chunk_ = std::max<size_t>(1, std::min(chunk_, held > 4 ? (held - 2) / 2 : 1));
    // On one thread there is nothing to gain: the walk makes each pair's
    // lines and row itself. A memo's text comes from its file, which is
    // read on the walk's thread alone.
    if (in.order->threads() < 2) usable_ = false;
    for (int k : in.design->listed) {
      if (k >= 0 && table.field(in.design->kept[static_cast<size_t>(k)].field).type == 'M')
        usable_ = false;
    }
  }
  ~PairsAhead() { WaitAhead(); }
  PairsAhead(const PairsAhead&) = delete;
  PairsAhead& operator=(const PairsAhead&) = delete;

  // The pair at pos made ahead, or null. Positions are asked for in
  // ascending order.
  const Made* At(size_t pos, const CheckRun& run, const DupeLevels& levels) {
    if (!usable_) return nullptr;
    Chunk* c = &chunks_[now_];
    if (pos >= c->end) {
      // The chunk made ahead becomes the walk's; one that pos is beyond
      // is made anew from pos.
      if (WaitAhead()) {
        now_ ^= 1;
        c = &chunks_[now_];
      }
      if (pos < c->first || pos >= c->end) {
        Collect(c, pos, run, levels);
        MakeAll(c);
      }
      Chunk* next = &chunks_[now_ ^ 1];
      if (c->end + 1 < in_.order->size() && Collect(next, c->end, run, levels)) {
        ahead_ = true;
        workers_.Start([this, next] { MakeAll(next); });
      }
    }
    while (c->next < c->made.size() && c->made[c->next].pos < pos) ++c->next;
    return c->next < c->made.size() && c->made[c->next].pos == pos ? &c->made[c->next] : nullptr;
  }
  std::string_view Bytes(const Made& m, size_t at, size_t len) const {
    return std::string_view(chunks_[now_].blocks[m.block]).substr(at, len);
  }
  // The pair's report file lines, one after the other in its buffer: the
  // two record lines and the divider.
  std::array<std::string_view, 3> FileLines(const Made& m) const {
    std::array<std::string_view, 3> lines;
    size_t at = m.lines_at;
    for (size_t i = 0; i < lines.size(); ++i) {
      lines[i] = Bytes(m, at, m.lens[i]);
      at += m.lens[i];
    }
    return lines;
  }

 private:
  // The pairs in a buffer of their own, made by one task.
  static constexpr size_t kBlockPairs = 32;
  struct Wanted {
    uint32_t orig_recno = 0, dupe_recno = 0;
    size_t orig_row = 0, dupe_row = 0;
    const char* orig_kept = nullptr;
    const char* dupe_kept = nullptr;
    int64_t hits = 0;
    DupeDecision decision;
  };
  // The pairs from position first up to end (exclusive) that are made.
  struct Chunk {
    size_t first = 0, end = 0;
    size_t next = 0;  // the first of made not yet asked for
    std::vector<Made> made;
    std::vector<Wanted> wanted;
    std::vector<std::string> blocks;
  };

  bool WaitAhead() {
    if (!ahead_) return false;
    workers_.Wait();
    ahead_ = false;
    return true;
  }

  // Finds the pairs of the chunk from first on that are to be made, on the
  // walk's thread (the order is read there alone). False when none is.
  bool Collect(Chunk* c, size_t first, const CheckRun& run, const DupeLevels& levels) {
    CheckOrder& order = *in_.order;
    c->made.clear();
    c->wanted.clear();
    c->next = 0;
    c->first = first;
    c->end = first + 1;
    const size_t size = order.size();
    if (first + 1 >= size) return false;
    const bool lines =
        in_.listing != nullptr && run.opt.ORPT_2_FIL && !in_.listing->to_printer(run.opt);
    const bool rows = in_.sink != nullptr && in_.sink->MakesRows();
    if (!lines && !rows) return false;
    const DupeSwitches switches = RunSwitches(run.opt);
    const size_t stop = std::min(size - 1, first + chunk_);
    size_t p = first;
    while (p < stop) {
      size_t ready = 0;
      const int32_t* hits = order.HitsFrom(p, &ready);
      if (hits == nullptr || ready == 0) break;
      const size_t batch_end = std::min(stop, p + ready);
      for (; p < batch_end; ++p, ++hits) {
        const int32_t h = *hits;
        if (!NeighbourScores::MayReach(h, levels.poss_lo)) continue;
        Wanted w;
        // A work file that cannot be read is the walk's to tell, when it
        // comes to this position itself: the chunk ends here.
        if (!order.At(p, &w.orig_recno, &w.orig_row).ok() ||
            !order.At(p + 1, &w.dupe_recno, &w.dupe_row).ok()) {
          c->end = std::max(c->end, p);
          return !c->made.empty();
        }
        w.hits = h;
        if (h == NeighbourScores::kAskAt) {
          const PairScore score = order.Score(p, w.orig_row, w.dupe_row);
          // A failed comparison is the walk's to tell: the chunk ends there.
          if (!score.ok()) {
            c->end = std::max(c->end, p);
            return !c->made.empty();
          }
          w.hits = score.hits;
        }
        w.decision = DecidePair(w.hits, levels, switches);
        const bool want_lines = lines && w.decision.list;
        const bool want_row = rows && w.decision.selected;
        if (w.decision.level == DupeLevel::kNone || (!want_lines && !want_row)) continue;
        w.orig_kept = order.KeptSlot(p, w.orig_row);
        w.dupe_kept = order.KeptSlot(p + 1, w.dupe_row);
        Made m;
        m.pos = p;
        m.lines = want_lines;
        m.row = want_row;
        c->made.push_back(m);
        c->wanted.push_back(w);
      }
    }
    c->end = std::max(c->end, p);
    return !c->made.empty();
  }

  // Makes the chunk's pairs in buffers of kBlockPairs pairs each, one task
  // a buffer.
  void MakeAll(Chunk* c) {
    const size_t n = c->made.size();
    const size_t blocks = (n + kBlockPairs - 1) / kBlockPairs;
    if (c->blocks.size() < blocks) c->blocks.resize(blocks);
    workers_.For(blocks, 1, blocks > 1, [&](size_t lo, size_t hi) {
      std::vector<std::string> made[2];
      std::vector<std::string_view> texts[2];
      Value scratch;
      for (size_t b = lo; b < hi; ++b) {
        std::string& out = c->blocks[b];
        out.clear();
        for (size_t i = b * kBlockPairs; i < std::min(n, (b + 1) * kBlockPairs); ++i) {
          MakePair(c->wanted[i], &c->made[i], static_cast<uint32_t>(b), &out, made, texts,
                   &scratch);
        }
      }
    });
  }

  void MakePair(const Wanted& w, Made* m, uint32_t block, std::string* out,
                std::vector<std::string> made[2], std::vector<std::string_view> texts[2],
                Value* scratch) const {
    m->block = block;
    if (m->lines) {
      ListedTexts(*in_.design, table_, w.orig_kept, &made[0], &texts[0], scratch);
      ListedTexts(*in_.design, table_, w.dupe_kept, &made[1], &texts[1], scratch);
      ListedPair listed;
      listed.orig_recno = w.orig_recno;
      listed.dupe_recno = w.dupe_recno;
      listed.hits = w.hits;
      listed.class_text = DupeClassText(w.decision.level);
      listed.orig_texts = texts[0];
      listed.dupe_texts = texts[1];
      m->lines_at = out->size();
      in_.listing->AppendPairFileLines(listed, out, m->lens);
    }
    if (m->row) {
      WalkPair pair;
      pair.level = w.decision.level;
      pair.hits = w.hits;
      pair.orig_recno = w.orig_recno;
      pair.dupe_recno = w.dupe_recno;
      pair.selected = w.decision.selected;
      pair.design = in_.design;
      pair.rows = rows_;
      pair.orig_row = w.orig_row;
      pair.dupe_row = w.dupe_row;
      m->row_at = out->size();
      in_.sink->MakeRow(pair, out, &m->head_len);
      m->row_len = out->size() - m->row_at;
    }
  }

  const WalkInput& in_;
  const DbfTable& table_;
  const CheckRows* rows_;
  RangeWorkers workers_;
  size_t chunk_ = kWalkChunk;
  bool usable_ = true;
  Chunk chunks_[2];
  int now_ = 0;         // the chunk the walk is in
  bool ahead_ = false;  // the other chunk is being made
};

}  // namespace

bool WalkPairs(App& app, CheckRun& run, const WalkInput& in) {
  CheckOrder& order = *in.order;
  CheckRows& rows = order.rows();
  const DupeLevels& levels = run.plan.levels;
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
  PairsAhead ahead(in, table);

  // Makes position pos of the order ready; a work file that cannot be read
  // ends the walk after the error window.
  auto at = [&](size_t pos, uint32_t* recno, size_t* row) {
    const Status read_error = order.At(pos, recno, row);
    if (read_error.ok()) return true;
    IgnoreResult(RunErrorWindow(app, DbRunError(read_error, "NTX", "READ", order.work_file())),
                 "the merge cannot go back to a block it failed to read: every choice ends "
                 "the walk, and Quit the program too");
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
  // The marks decided on and not yet set: journalled together (one sync)
  // and then set, so that the journal always holds a mark before the
  // table does. Their rows count as marked at once. The batches grow from
  // one mark to kMarkBatch: the first marks reach the table at once, and a
  // run that marks many records syncs the journal seldom.
  std::vector<uint32_t> due;
  size_t due_most = 1;
  auto set_due = [&]() {
    if (due.empty()) return true;
    due_most = std::min(kMarkBatch, due_most * 2);
    bool ok = true;
    std::string why;
    if (in.keeper != nullptr && !in.keeper->JournalMarks(app, due, &why)) {
      run.mark_stop.why = why;
      ok = false;
    }
    for (size_t i = 0; ok && i < due.size(); ++i) {
      bool marked = false;
      ok = MarkDuplicate(*in.data, due[i], run.table_bytes, &marked, &run.mark_stop);
    }
    due.clear();
    return ok;
  };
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
    if (in.filter == nullptr && !run.opt.OSHOW_STAT && pos + 1 < size) {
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
      const PairsAhead::Made* early = ahead.At(pos - 1, run, levels);
      // The listing's lines made ahead serve unless the printer is on.
      const bool lines_made = early != nullptr && early->lines && in.listing != nullptr &&
                              !in.listing->to_printer(run.opt);
      const bool row_made = early != nullptr && early->row;
      const bool want_texts = (decision.list && in.listing != nullptr && !lines_made) ||
                              (in.sink != nullptr && in.sink->WantsTexts());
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
        if (lines_made) {
          go_on = LST_REC(*in.listing, run.opt, listed, ahead.FileLines(*early), CountsOf(run));
        } else {
          go_on = LST_REC(*in.listing, run.opt, listed, CountsOf(run));
        }
      }
      // A pair decided in review on the same records keeps its decision;
      // one decided "not the same" is never marked.
      char decided = 0;
      if (in.keeper != nullptr && run.decisions_known) {
        decided = in.keeper->DecisionOn(app, static_cast<uint32_t>(run.origrec),
                                        static_cast<uint32_t>(run.duperec));
        if (decided != 0) ++run.decided_already;
      }
      // The mark is set whatever the listing answered.
      bool marked = false;
      bool marked_now = false;
      if (decision.mark && decided != 'N') {
        if (rows.Deleted(dupe_row)) {
          marked = true;
        } else if (TableStillWhole(table, run.table_bytes, &run.mark_stop)) {
          due.push_back(static_cast<uint32_t>(run.duperec));
          marked = marked_now = true;
          if (due.size() >= due_most && !set_due()) go_on = false;
        } else {
          go_on = false;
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
        pair.decision = decided;
        pair.selected = decision.selected;
        pair.design = in.design;
        pair.rows = &rows;
        pair.orig_row = orig_row;
        pair.dupe_row = dupe_row;
        pair.orig_texts = texts[0];
        pair.dupe_texts = texts[1];
        if (row_made) {
          pair.row_made = true;
          pair.row_head = ahead.Bytes(*early, early->row_at, early->head_len);
          pair.row_values =
              ahead.Bytes(*early, early->row_at + early->head_len, early->row_len - early->head_len);
        }
        if (!in.sink->OnPair(pair)) go_on = false;
      }
      if (in.keeper != nullptr) {
        ClassifiedPair kept;
        kept.rec_1 = static_cast<uint32_t>(run.origrec);
        kept.rec_2 = static_cast<uint32_t>(run.duperec);
        kept.level = decision.level;
        kept.hits = run.num_hits;
        in.keeper->Keep(kept);
      }
      if (!go_on) {
        stopped = true;
        break;
      }
    }
    run.num_hits = 0;
  }
  // The marks held back are set however the walk ended.
  if (!set_due()) stopped = true;
  if (!stopped) lines.Finish();
  return !stopped;
}

}  // namespace twin
