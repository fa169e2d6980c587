#include "engine/passes_run.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string_view>
#include <utility>

#include <oneapi/tbb/parallel_for.h>
#include <oneapi/tbb/task_arena.h>
#include <oneapi/tbb/task_group.h>

#include "platform/db/workarea.h"
#include "util/string_fn.h"

namespace twin {

CheckPlan PassPlan(const CheckPlan& plan, int pass_no, const DbfTable& table) {
  const ExtraPass& pass = plan.passes.extra[static_cast<size_t>(pass_no - 2)];
  CheckPlan p = plan;
  p.picked.clear();
  for (const PassField& f : pass.fields) {
    PickedField picked;
    picked.name = f.name;
    const int i = table.FieldIndex(f.name);
    if (i >= 0) {
      const DbfField& field = table.field(i);
      picked.type = field.type;
      picked.len = field.type == 'D' ? 8 : field.type == 'L' ? 1 : field.length;
    }
    picked.chk_strt = f.chk_strt;
    picked.chk_len = f.chk_len;
    p.picked.push_back(std::move(picked));
  }
  p.key = BuildKeyDesign(p.picked);
  p.tot_chks = pass.TotalChecks();
  const PassLevels l = pass.Effective();
  p.levels.exact_lo = l.exact_lo;
  p.levels.prob_hi = l.prob_hi;
  p.levels.prob_lo = l.prob_lo;
  p.levels.poss_hi = l.poss_hi;
  p.levels.poss_lo = l.poss_lo;
  return p;
}

PairJoin JoinOf(const PassesDesign& design) {
  switch (design.join) {
    case JoinClass::kExact:
      return PairJoin::kExact;
    case JoinClass::kTwoPasses:
      return PairJoin::kTwoPasses;
    case JoinClass::kAll:
      return PairJoin::kAll;
    case JoinClass::kProbable:
      break;
  }
  return PairJoin::kProbable;
}

void PassesCollector::Keep(uint32_t recno, const CheckRows& rows, size_t row) {
  if (recno >= slot_of_.size()) {
    if (recno >= slot_of_.capacity())
      slot_of_.reserve(std::max<size_t>(recno + 1, 2 * slot_of_.capacity()));
    slot_of_.resize(recno + 1, 0);
  }
  if (slot_of_[recno] != 0) return;
  slot_of_[recno] = static_cast<uint32_t>(deleted_.size()) + 1;
  if (read_later_)
    kept_.append(design_.kept_len, ' ');
  else
    kept_.append(rows.KeptSlot(row), design_.kept_len);
  deleted_.push_back(rows.Deleted(row) ? 1 : 0);
}

bool PassesCollector::OnPair(const WalkPair& pair) {
  if (pairs_.Add(pass_, pair.orig_recno, pair.dupe_recno, pair.level, pair.hits)) {
    Keep(pair.orig_recno, *pair.rows, pair.orig_row);
    Keep(pair.dupe_recno, *pair.rows, pair.dupe_row);
  }
  return true;
}

Status PassesCollector::ReadKept(const DbfTable& table, int threads) {
  if (!read_later_ || design_.kept_len == 0 || deleted_.empty()) return Status::Ok();
  // In record order, a stretch of the file at a time: the records in pairs
  // of a stretch are read with one read of all its records from the first
  // of them to the last.
  std::vector<std::pair<uint32_t, uint32_t>> held;  // record, slot
  held.reserve(deleted_.size());
  for (size_t r = 0; r < slot_of_.size(); ++r) {
    if (slot_of_[r] != 0) held.emplace_back(static_cast<uint32_t>(r), slot_of_[r] - 1);
  }
  constexpr uint32_t kStretch = 2048;
  std::vector<size_t> starts;
  for (size_t i = 0; i < held.size(); ++i) {
    if (i == 0 || (held[i].first - 1) / kStretch != (held[i - 1].first - 1) / kStretch)
      starts.push_back(i);
  }
  starts.push_back(held.size());
  const size_t rl = static_cast<size_t>(table.record_length());
  Status error;
  std::mutex failed;
  tbb::task_arena arena(std::max(1, threads));
  arena.execute([&] {
    tbb::parallel_for(
        tbb::blocked_range<size_t>(0, starts.size() - 1, 1),
        [&](const tbb::blocked_range<size_t>& r) {
          std::vector<char> raw;
          for (size_t s = r.begin(); s < r.end(); ++s) {
            const size_t from = starts[s], to = starts[s + 1];
            const uint32_t first = held[from].first;
            const uint32_t count = held[to - 1].first - first + 1;
            raw.resize(static_cast<size_t>(count) * rl);
            Status read = table.ReadRecordsAt(first, count, raw.data());
            if (!read.ok()) {
              std::lock_guard<std::mutex> hold(failed);
              if (error.ok()) error = read;
              return;
            }
            for (size_t i = from; i < to; ++i) {
              const char* record = raw.data() + static_cast<size_t>(held[i].first - first) * rl;
              char* slot = kept_.data() + static_cast<size_t>(held[i].second) * design_.kept_len;
              for (const KeptField& f : design_.kept) {
                std::memcpy(slot + f.offset, record + table.field(f.field).offset, f.length);
              }
            }
          }
        });
  });
  return error;
}

const char* PassesCollector::Kept(uint32_t recno) const {
  return kept_.data() + static_cast<size_t>(slot_of_.at(recno) - 1) * design_.kept_len;
}

bool PassesCollector::Deleted(uint32_t recno) const {
  return deleted_[slot_of_.at(recno) - 1] != 0;
}

namespace {

// Every record of the exact pairs ranked by its place in pass 1's key
// order: the key the pass built, equal keys in record-number order.
std::vector<uint32_t> PassOneRanks(const PassDesign& design, const DbfTable& table,
                                   const std::vector<MergedPair>& pairs, size_t records,
                                   Status* error) {
  std::vector<uint32_t> wanted;
  std::vector<uint8_t> seen(records + 1, 0);  // index r: record r is wanted
  for (const MergedPair& p : pairs) {
    if (p.best != DupeLevel::kExact) continue;
    for (uint32_t r : {p.orig, p.dupe}) {
      if (r >= seen.size()) seen.resize(r + 1, 0);
      if (!seen[r]) {
        seen[r] = 1;
        wanted.push_back(r);
      }
    }
  }
  std::vector<std::pair<std::string, uint32_t>> keyed;
  keyed.reserve(wanted.size());
  RowBuilder builder(design, table);
  std::vector<char> raw(static_cast<size_t>(table.record_length()));
  std::string key;
  for (uint32_t r : wanted) {
    *error = table.ReadRecordsAt(r, 1, raw.data());
    if (!error->ok()) return {};
    builder.DirectKey(std::string_view(raw.data(), raw.size()), &key);
    keyed.emplace_back(key, r);
  }
  std::sort(keyed.begin(), keyed.end());
  std::vector<uint32_t> rank(records + 1, 0);
  for (size_t i = 0; i < keyed.size(); ++i) rank[keyed[i].second] = static_cast<uint32_t>(i);
  return rank;
}

}  // namespace

bool WriteMerged(CheckRun& run, const MergedOutputs& out, MergedFigures* figures) {
  const std::vector<MergedPair>& pairs = out.collected->pairs().pairs();
  const DbfTable& table = *out.data->table();
  const size_t records = static_cast<size_t>(std::max<int64_t>(run.nbr_recs, 0));
  // Every record's group and its size, looked up once here: the rows made
  // on every core below read them, and a look-up in the sets themselves
  // shortens their paths, a write.
  std::vector<uint32_t> group_of(records + 1, 0), size_of(records + 1, 0);
  {
    RecordGroups groups = out.collected->pairs().Groups(records, JoinOf(out.plan->passes));
    for (uint32_t r = 1; r <= records; ++r) {
      group_of[r] = groups.GroupOf(r);
      size_of[r] = groups.SizeOf(r);
    }
  }
  *figures = MergedFigures{};
  figures->pairs = static_cast<int64_t>(pairs.size());
  for (uint32_t r = 1; r <= records; ++r) {
    if (group_of[r] == r && size_of[r] >= 2) {
      ++figures->groups;
      figures->records += size_of[r];
    }
  }

  bool whole = true;
  // The decision made in review on each pair, when the table has any.
  std::vector<char> decisions;
  if (out.keeper != nullptr && run.decisions_known) {
    decisions.resize(pairs.size(), 0);
    for (size_t i = 0; i < pairs.size(); ++i)
      decisions[i] = out.keeper->DecisionOn(*out.app, pairs[i].orig, pairs[i].dupe);
  }
  // The marks first, so that the pairs file can say which rows they are of.
  std::vector<uint8_t> marked_now;  // index r: record r marked now
  int64_t marked_count = 0;
  if (out.mark) {
    Status error;
    const std::vector<uint32_t> rank = PassOneRanks(*out.design, table, pairs, records, &error);
    if (!error.ok()) {
      run.mark_stop.why = error.message();
      whole = false;
    }
    std::vector<uint32_t> due;
    if (error.ok()) {
      // A pair decided not the same joins no group that marks come from.
      std::vector<MergedPair> markable;
      const std::vector<MergedPair>* from = &pairs;
      if (!decisions.empty()) {
        for (size_t i = 0; i < pairs.size(); ++i)
          if (decisions[i] != 'N') markable.push_back(pairs[i]);
        from = &markable;
      }
      for (uint32_t r : RecordsToMark(*from, rank))
        if (!out.collected->Deleted(r)) due.push_back(r);
    }
    // The marks are written down for good before any of them is set.
    std::string why;
    if (!due.empty() && out.keeper != nullptr && !out.keeper->JournalMarks(*out.app, due, &why)) {
      run.mark_stop.why = why;
      due.clear();
      whole = false;
    }
    for (uint32_t r : due) {
      bool marked = false;
      if (!MarkDuplicate(*out.data, r, run.table_bytes, &marked, &run.mark_stop)) {
        whole = false;
        break;
      }
      if (marked) {
        if (r >= marked_now.size()) marked_now.resize(std::max<size_t>(records, r) + 1, 0);
        marked_now[r] = 1;
        ++marked_count;
      }
    }
    figures->marked = marked_count;
  }

  const DupeSwitches switches = RunSwitches(run.opt);
  auto selected = [&switches](DupeLevel level) { return SelectedForListing(level, switches); };
  auto label_of = [&group_of, &size_of](const MergedPair& p) {
    return "Pass " + std::to_string(p.pass) + "   Group " + std::to_string(group_of[p.orig]) +
           ", " + std::to_string(size_of[p.orig]) + " records";
  };
  auto walk_pair = [&](const MergedPair& p, size_t i) {
    WalkPair w;
    w.decision = decisions.empty() ? 0 : decisions[i];
    w.level = p.level;
    w.hits = p.hits;
    w.orig_recno = p.orig;
    w.dupe_recno = p.dupe;
    w.marked_now = p.dupe < marked_now.size() && marked_now[p.dupe] != 0;
    w.marked = w.marked_now || out.collected->Deleted(p.dupe);
    w.selected = true;
    w.design = out.design;
    w.orig_kept = out.collected->Kept(p.orig);
    w.dupe_kept = out.collected->Kept(p.dupe);
    return w;
  };
  auto checks_of = [&out](const MergedPair& p) {
    return out.pass_plans[static_cast<size_t>(p.pass - 1)]->tot_chks;
  };
  RunListing* listing = out.listing;
  // The report file's lines and the pairs file's rows of a chunk of pairs
  // are made on every core, then written in order on this thread while the
  // next chunk is made; the printer's lines are laid out as each pair is
  // listed. Making reads nothing that the writing changes: the listing's
  // layout, the pairs, groups, marks and decisions fixed above.
  struct Made {
    std::string bytes;  // the report file's three lines, then the pairs file's row
    size_t lens[3] = {0, 0, 0};
    size_t row_at = 0;
  };
  struct Chunk {
    std::vector<Made> made;
    size_t c0 = 0;
    bool lines = false;  // made with the report file's lines
  };
  constexpr size_t kChunk = 8192;
  Chunk chunks[2];
  for (Chunk& c : chunks) c.made.resize(std::min(kChunk, pairs.size()));
  const bool rows_ahead = out.pairs != nullptr && out.pairs->wanted();
  // The chunk of pairs from c0 made into *into; lines_from is the listing
  // the report file's lines are laid out by, or null for none.
  auto make_chunk = [&](size_t c0, Chunk* into, const RunListing* lines_from) {
    const size_t c1 = std::min(pairs.size(), c0 + kChunk);
    into->c0 = c0;
    into->lines = lines_from != nullptr;
    tbb::parallel_for(tbb::blocked_range<size_t>(c0, c1, 256),
                      [&](const tbb::blocked_range<size_t>& r) {
                        std::vector<std::string> own_made[2];
                        std::vector<std::string_view> own_texts[2];
                        Value own_scratch;
                        for (size_t i = r.begin(); i < r.end(); ++i) {
                          const MergedPair& p = pairs[i];
                          Made& m = into->made[i - c0];
                          m.bytes.clear();
                          if (!selected(p.level)) continue;
                          if (lines_from != nullptr) {
                            ListedTexts(*out.design, table, out.collected->Kept(p.orig),
                                        &own_made[0], &own_texts[0], &own_scratch);
                            ListedTexts(*out.design, table, out.collected->Kept(p.dupe),
                                        &own_made[1], &own_texts[1], &own_scratch);
                            ListedPair listed;
                            listed.orig_recno = p.orig;
                            listed.dupe_recno = p.dupe;
                            listed.hits = p.hits;
                            listed.class_text = DupeClassText(p.level);
                            listed.orig_texts = own_texts[0];
                            listed.dupe_texts = own_texts[1];
                            const std::string label = label_of(p);
                            listed.divider_label = label;
                            lines_from->AppendPairFileLines(listed, &m.bytes, m.lens);
                          }
                          m.row_at = m.bytes.size();
                          if (rows_ahead) {
                            out.pairs->MakeMergedRow(walk_pair(p, i), p.pass, checks_of(p),
                                                     group_of[p.orig], size_of[p.orig], &m.bytes);
                          }
                        }
                      });
  };
  std::vector<std::string> made[2];
  std::vector<std::string_view> texts[2];
  Value scratch;
  run.counts = DupeCounters{};
  tbb::task_arena arena(std::max(1, out.threads));
  arena.execute([&] {
    tbb::task_group making;
    auto lines_wanted = [&] { return listing != nullptr && run.opt.ORPT_2_FIL; };
    if (!pairs.empty()) make_chunk(0, &chunks[0], lines_wanted() ? listing : nullptr);
    for (size_t c0 = 0, n = 0; c0 < pairs.size(); c0 += kChunk, ++n) {
      const size_t c1 = std::min(pairs.size(), c0 + kChunk);
      Chunk& chunk = chunks[n % 2];
      const bool lines_ahead = lines_wanted();
      // Made without the lines while the listing wanted none, and wanting
      // them now: made again, with them.
      if (lines_ahead && !chunk.lines) make_chunk(c0, &chunk, listing);
      if (c1 < pairs.size()) {
        Chunk* next = &chunks[(n + 1) % 2];
        const RunListing* lines_from = lines_ahead ? listing : nullptr;
        making.run([&make_chunk, c1, next, lines_from] { make_chunk(c1, next, lines_from); });
      }
      for (size_t i = c0; i < c1; ++i) {
        const MergedPair& p = pairs[i];
        run.counts.Add(p.level);
        if (!decisions.empty() && decisions[i] != 0) ++run.decided_already;
        if (out.keeper != nullptr) {
          ClassifiedPair kept;
          kept.rec_1 = p.orig;
          kept.rec_2 = p.dupe;
          kept.level = p.level;
          kept.hits = p.hits;
          kept.pass = p.pass;
          kept.group = group_of[p.orig];
          out.keeper->Keep(kept);
        }
        if (!selected(p.level)) continue;
        const Made& m = chunk.made[i - c0];
        if (listing != nullptr && (run.opt.OPRINT_RPT || run.opt.ORPT_2_FIL)) {
          ListedPair listed;
          listed.orig_recno = p.orig;
          listed.dupe_recno = p.dupe;
          listed.hits = p.hits;
          listed.class_text = DupeClassText(p.level);
          bool go_on = true;
          // The lines made ahead hold the divider with its label already:
          // the label is made here only for the lines laid out now.
          if (lines_ahead && !listing->to_printer(run.opt)) {
            std::string_view lines[3];
            size_t at = 0;
            for (int k = 0; k < 3; ++k) {
              lines[k] = std::string_view(m.bytes).substr(at, m.lens[k]);
              at += m.lens[k];
            }
            go_on = LST_REC(*listing, run.opt, listed, lines, CountsOf(run));
          } else {
            const std::string label = label_of(p);
            listed.divider_label = label;
            for (int k = 0; k < 2; ++k) {
              ListedTexts(*out.design, table, out.collected->Kept(k == 0 ? p.orig : p.dupe),
                          &made[k], &texts[k], &scratch);
            }
            listed.orig_texts = texts[0];
            listed.dupe_texts = texts[1];
            go_on = LST_REC(*listing, run.opt, listed, CountsOf(run));
          }
          if (!go_on) {
            // The printer given up: the rest of the listing goes nowhere.
            listing = nullptr;
            whole = false;
          }
        }
        if (rows_ahead && !out.pairs->AddMergedRow(std::string_view(m.bytes).substr(m.row_at)))
          whole = false;
      }
      making.wait();
    }
  });
  return whole;
}

}  // namespace twin
