/*
 * Builds the key order in which a check walks the data table, for one pass (BLDNTX) or for several
 * from a single read (BuildPassesOnce). Both work in attempts: look for missing fields, compile
 * the key expression, compare the direct key with it on the first records, fill the rows, sort
 * them; after a failure, Retry starts a new attempt with new objects. BLDNTX can spill sorted
 * pieces to the work file. BuildPassesOnce keeps all rows in memory, so ask PassesFitTogether
 * first, and call SortBuilt on each later pass before walking it.
 */
#include "engine/bldntx.h"

#include <algorithm>
#include <new>

#include "dialogs/net_use.h"
#include "dialogs/run_errors.h"
#include "engine/core/crc32.h"
#include "engine/core/parallel_pass.h"
#include "engine/core/sorted_runs.h"
#include "platform/db/workarea.h"
#include "platform/fs/dospath.h"
#include "platform/ui/kit.h"
#include "platform/ui/timefn.h"
#include "util/file_fn.h"

namespace twin {
namespace {

// Records on which the direct key is compared with the expression's before
// the pass trusts it.
constexpr uint32_t kAgreementRecords = 32;

// For faults found before any record is read: a picked field that is absent or an expression that
// does not compile. Failures from then on are reported as NTX CREATE errors.
RunError IndexError(const DbfTable& table, std::string message) {
  RunError e;
  e.subsystem = "EXPR";
  e.operation = "INDEX";
  e.message = std::move(message);
  e.filename = table.path();
  return e;
}

// Whether the direct key gives the expression's key on the first records;
// an error when the expression cannot be evaluated on one of them.
Status DirectKeyAgrees(const DbfTable& table, RowBuilder& builder, KeyExpression& expression,
                       int key_len, bool* agrees) {
  *agrees = true;
  // A table of fewer than 32 records is compared whole; an empty one compares nothing and leaves
  // agrees true.
  const uint32_t check = std::min(kAgreementRecords, table.RecordCount());
  std::vector<char> raw(static_cast<size_t>(table.record_length()));
  std::string by_expr, by_hand;
  for (uint32_t r = 1; r <= check; ++r) {
    Status s = table.ReadRecordsAt(r, 1, raw.data());
    const std::string_view bytes(raw.data(), raw.size());
    if (s.ok()) s = expression.Key(r, bytes, &by_expr);
    if (!s.ok()) return s;
    builder.DirectKey(bytes, &by_hand);
    // Brings the expression's text to the fixed key width, padding or cutting: with key_len 5,
    // "AB" becomes "AB" and three blanks. Without it, a difference in trailing blanks alone would
    // count as a disagreement.
    by_expr.resize(static_cast<size_t>(key_len), ' ');
    // The loop goes on after a difference, so that a later record on which the expression fails
    // still comes back as an error.
    if (by_hand != by_expr) *agrees = false;
  }
  return Status::Ok();
}

// The pass's builders, one per worker, made when a worker first needs one.
class Builders {
 public:
  // The slots are all made here and the vector never grows, so each worker can fill its own slot
  // without a lock, provided no two threads share a worker number.
  Builders(const PassDesign& design, const DbfTable& table, int workers)
      : design_(design), table_(table), builders_(static_cast<size_t>(workers)) {}
  RowBuilder& For(int worker, uint32_t first_recno) {
    std::unique_ptr<RowBuilder>& b = builders_[static_cast<size_t>(worker)];
    if (!b) b = std::make_unique<RowBuilder>(design_, table_);
    // Set on every call because a builder outlives a piece: in a spilled build the same rows are
    // refilled for each piece, and row 0 then stands for another record.
    b->set_first_recno(first_recno);
    return *b;
  }

 private:
  const PassDesign& design_;
  const DbfTable& table_;
  std::vector<std::unique_ptr<RowBuilder>> builders_;
};

// Fills the rows of records first + 1 to first + count (into rows counted
// from first + 1) on `threads` threads.
PassEnd FillRows(Builders& builders, RowBuilder* only, size_t first, size_t count, size_t total,
                 int threads, CheckRows* rows, const BuildProgress& progress, Status* error) {
  // The record number of row 0. For a piece with first = 1000 the base is 1001, and a worker given
  // from = 200 starts at record 1201, which goes into row 200.
  const uint32_t base = static_cast<uint32_t>(first + 1);
  return RunPass(
      count, threads, PassShape{},
      [&](int worker, size_t from, size_t n) {
        RowBuilder& b = only != nullptr ? *only : builders.For(worker, base);
        if (only != nullptr) b.set_first_recno(base);
        return b.Build(static_cast<uint32_t>(base + from), static_cast<uint32_t>(n), rows);
      },
      [&](size_t done) { return progress(first + done, total, false); }, error);
}

// Before a build: an old work file of the order is erased, and the data
// table's own indexes are closed, for the check's order is its only one.
void ClearForTheOrder(App& app, WorkArea& data) {
  if (app.files->ISFILE(kCheckIndexName)) app.files->FERASE(kCheckIndexName);
  IgnoreError(data.CloseIndexes(),
              "the data table's own indexes are closed, for the check's order is its only one; "
              "an index file the host will not close is no reason to stop the check");
}

}  // namespace

BuildEnd BLDNTX(App& app, int data_area, const CheckPlan& plan, const PassDesign& design,
                const Resources& resources, const BuildProgress& progress, BuiltIndex* built,
                KeyMethod method) {
  // Cleared before the first return, so that no order of an earlier build survives. failure is
  // written only by a failed attempt and keeps that reason even when a Retry then succeeds; judge
  // success by the result or by order.
  built->order.reset();
  built->ntxtimer.clear();
  // A plan without a usable key fails silently, with no error window, and before anything is
  // erased or closed.
  if (!plan.key.ok) return BuildEnd::kFailed;
  Ui& ui = *app.ui;
  WorkArea& data = *app.areas->Area(data_area);
  const DbfTable& table = *data.table();
  const std::string ntx = app.fs->HostPath(kCheckIndexName);
  ClearForTheOrder(app, data);

  // From here on the loop is left by break, not return, so that the matching "off" and the
  // clean-up after it are reached.
  UNRESET(ui, "on");
  const std::string start = TIME(*ui.clock);
  BuildEnd end = BuildEnd::kFailed;
  const size_t n = table.RecordCount();
  for (;;) {
    const std::string missing = design.MissingPickedField();
    if (!missing.empty()) {
      if (RunErrorWindow(app,
                         IndexError(table, "Field " + missing + " is not in the data table")) ==
          ErrorChoice::kRetry)
        continue;
      break;
    }
    // Made anew in each attempt, and it must outlive checker, which may keep a pointer to it.
    KeyExpression expression(app, data_area, plan.ignore, plan.key.key_len);
    std::string message;
    if (!expression.Compile(plan.key.key_expression, &message)) {
      if (RunErrorWindow(app, IndexError(table, message)) == ErrorChoice::kRetry) continue;
      break;
    }
    RowBuilder checker(design, table);
    // The expression must evaluate to a text on the table, and the direct
    // key must give what it gives.
    bool agrees = false;
    Status s = DirectKeyAgrees(table, checker, expression, plan.key.key_len, &agrees);
    // Keys by the expression are built by one builder: the expression
    // engine evaluates one record at a time.
    RowBuilder* only = nullptr;
    // If the comparison itself failed, s holds the error and the pass below is skipped, whichever
    // way is chosen here.
    if (method == KeyMethod::kExpression || !agrees) {
      checker.UseExpression(&expression);
      only = &checker;
    }
    const int threads = only != nullptr ? 1 : std::max(1, resources.threads);
    Builders builders(design, table, threads);
    const size_t key_len = static_cast<size_t>(plan.key.key_len);
    // Starts as kDone so that an error from the key comparison gets past the test for a stopped
    // pass and reaches the error window.
    PassEnd pass = PassEnd::kDone;
    if (s.ok()) {
      try {
        // What the walk needs of a record besides its key.
        const size_t walk_bytes = design.WalkBytes();
        // Decides between one set of rows for the whole table and pieces of memory.piece records
        // that go through the work file.
        const MemoryPlan memory = PlanMemory(n, key_len, walk_bytes, resources.memory);
        if (!memory.spill) {
          auto rows = std::make_unique<CheckRows>(design, n);
          pass = FillRows(builders, only, 0, n, n, threads, rows.get(), progress, &s);
          // The last chance to stop before sorting: KeyOrder is given no progress callback.
          if (pass == PassEnd::kDone && !progress(n, n, true)) pass = PassEnd::kStopped;
          if (pass == PassEnd::kDone) {
            std::vector<uint32_t> order = KeyOrder(*rows, threads);
            built->order =
                std::make_unique<MemoryOrder>(std::move(rows), std::move(order), threads);
          }
        } else {
          auto runs = std::make_unique<SortedRuns>(app.host, ntx, key_len, walk_bytes);
          // One buffer serves all pieces, sized for the largest; a table smaller than a piece
          // takes only n rows.
          auto rows = std::make_unique<CheckRows>(design, std::min(memory.piece, n));
          for (size_t first = 0; first < n && pass == PassEnd::kDone && s.ok();
               first += memory.piece) {
            // The last piece may be short: 2500 records in pieces of 1000 give 1000, 1000 and 500,
            // with first at 0, 1000 and 2000.
            const size_t m = std::min(memory.piece, n - first);
            pass = FillRows(builders, only, first, m, n, threads, rows.get(), progress, &s);
            if (pass == PassEnd::kDone && !progress(first + m, n, true)) pass = PassEnd::kStopped;
            if (pass == PassEnd::kDone) {
              // Passes the start of the first key as the start of all m keys, so the rows must
              // hold them side by side. first lets the run turn row numbers back into record
              // numbers. The next piece overwrites these rows, so nothing may refer to them after
              // Add.
              s = runs->Add(rows->Key(0).data(), m, static_cast<uint32_t>(first), threads,
                            [&rows](size_t i, char* dst) { rows->CopyWalkBytes(i, dst); });
            }
          }
          // Frees the piece's rows before the merge sets up its read buffers, so that both do not
          // take memory at once.
          rows.reset();
          if (pass == PassEnd::kDone && s.ok()) s = runs->StartMerge(memory.read_buffer, threads);
          if (pass == PassEnd::kDone && s.ok()) {
            built->order = std::make_unique<SpilledOrder>(design, std::move(runs), n, ntx);
          }
        }
      } catch (const std::bad_alloc&) {
        // Running out of memory becomes an ordinary failure, so the user gets the same window and
        // can choose Retry.
        built->order.reset();
        s = Status::Error(StatusCode::kIoError,
                          "Not enough memory for the check's records (TWIN_MEMORY may be set "
                          "higher than the host has)");
      }
    }
    // Tested before s, so a run the user stopped shows no error window.
    if (pass == PassEnd::kStopped) {
      built->order.reset();
      end = BuildEnd::kStopped;
      break;
    }
    if (s.ok() && built->order) {
      end = BuildEnd::kBuilt;
      break;
    }
    built->order.reset();
    built->failure = s;
    if (RunErrorWindow(app, DbRunError(s, "NTX", "CREATE", ntx)) != ErrorChoice::kRetry) break;
  }
  // Counted from before the first attempt, so time spent at error windows and on retries is
  // included.
  built->ntxtimer = ELAPTIME(start, TIME(*ui.clock));
  UNRESET(ui, "off");
  // By now the order is reset and the attempt's own runs are gone, so nothing here still uses the
  // file. After a successful spilled build it must stay, since the order reads from it.
  if (end != BuildEnd::kBuilt && app.files->ISFILE(kCheckIndexName))
    app.files->FERASE(kCheckIndexName);
  return end;
}

bool PassesFitTogether(const std::vector<PassBuild>& passes, size_t records,
                       const Resources& resources) {
  size_t keys = 0, rows = 0;
  for (const PassBuild& p : passes) {
    // A negative key length counts as 0; converted to size_t it would become a huge number.
    keys += static_cast<size_t>(std::max(0, p.plan->key.key_len));
    rows += p.design->WalkBytes();
  }
  // Every pass keeps its order of 4 bytes a record; the sort's entries are
  // needed by one pass at a time.
  if (!passes.empty()) rows += 4 * (passes.size() - 1);
  // The passes are weighed as one wide pass. Three passes with keys of 20, 30 and 10 bytes and 8
  // walk bytes each ask for 60 key bytes and 24 + 4 * 2 = 32 other bytes a record.
  return !PlanMemory(records, keys, rows, resources.memory).spill;
}

void SortBuilt(BuiltIndex* built) {
  // Makes the call harmless for the first pass, which is sorted already, and for a pass sorted by
  // an earlier call.
  if (built->unsorted == nullptr) return;
  try {
    std::vector<uint32_t> order = KeyOrder(*built->unsorted, built->sort_threads);
    built->order = std::make_unique<MemoryOrder>(std::move(built->unsorted), std::move(order),
                                                 built->sort_threads);
  } catch (const std::bad_alloc&) {
    // The rows are given up as well, so a later call does nothing; the caller must test order
    // before walking the pass.
    built->unsorted.reset();
    built->order.reset();
    built->failure = Status::Error(StatusCode::kIoError,
                                   "Not enough memory for the check's records (TWIN_MEMORY may be "
                                   "set higher than the host has)");
  }
}

BuildEnd BuildPassesOnce(App& app, int data_area, const std::vector<PassBuild>& passes,
                         const Resources& resources, const BuildProgress& progress,
                         std::vector<BuiltIndex>* built, KeyMethod method) {
  // One entry for each pass, in the same order. passes must not be empty, since the first pass is
  // sorted without a test.
  built->clear();
  built->resize(passes.size());
  // One plan without a usable key refuses the whole build, before anything is touched.
  for (const PassBuild& p : passes) {
    if (!p.plan->key.ok) return BuildEnd::kFailed;
  }
  Ui& ui = *app.ui;
  WorkArea& data = *app.areas->Area(data_area);
  const DbfTable& table = *data.table();
  // Serves only to name the order in the error window; the rows of this build stay in memory.
  const std::string ntx = app.fs->HostPath(kCheckIndexName);
  ClearForTheOrder(app, data);

  UNRESET(ui, "on");
  const std::string start = TIME(*ui.clock);
  BuildEnd end = BuildEnd::kFailed;
  const size_t n = table.RecordCount();
  const size_t count = passes.size();
  Status failure;
  for (;;) {
    std::string missing;
    for (const PassBuild& p : passes) {
      if (missing.empty()) missing = p.design->MissingPickedField();
    }
    if (!missing.empty()) {
      if (RunErrorWindow(app,
                         IndexError(table, "Field " + missing + " is not in the data table")) ==
          ErrorChoice::kRetry)
        continue;
      break;
    }
    // Held by pointer, so that an expression keeps its address while the vector grows: checkers
    // may point to it. Declared before checkers, so it is also destroyed after them.
    std::vector<std::unique_ptr<KeyExpression>> expressions;
    std::vector<std::unique_ptr<RowBuilder>> checkers;
    std::string message;
    bool compiled = true;
    for (const PassBuild& p : passes) {
      expressions.push_back(
          std::make_unique<KeyExpression>(app, data_area, p.plan->ignore, p.plan->key.key_len));
      if (!expressions.back()->Compile(p.plan->key.key_expression, &message)) {
        compiled = false;
        break;
      }
      checkers.push_back(std::make_unique<RowBuilder>(*p.design, table));
    }
    if (!compiled) {
      if (RunErrorWindow(app, IndexError(table, message)) == ErrorChoice::kRetry) continue;
      break;
    }
    // Each pass's direct key must give what its expression gives; a pass
    // whose keys come from the expression makes the read one thread's.
    Status s;
    // One pass that needs its expression puts the shared read on one thread for all; the other
    // passes still compute their keys directly.
    bool single = method == KeyMethod::kExpression;
    for (size_t p = 0; p < count && s.ok(); ++p) {
      bool agrees = false;
      s = DirectKeyAgrees(table, *checkers[p], *expressions[p], passes[p].plan->key.key_len,
                          &agrees);
      if (method == KeyMethod::kExpression || !agrees) {
        checkers[p]->UseExpression(expressions[p].get());
        single = true;
      }
    }
    const int threads = single ? 1 : std::max(1, resources.threads);
    std::vector<std::unique_ptr<Builders>> builders;
    for (const PassBuild& p : passes)
      builders.push_back(std::make_unique<Builders>(*p.design, table, threads));
    PassEnd pass = PassEnd::kDone;
    if (s.ok()) {
      try {
        std::vector<std::unique_ptr<CheckRows>> rows;
        for (const PassBuild& p : passes) rows.push_back(std::make_unique<CheckRows>(*p.design, n));
        const size_t rl = static_cast<size_t>(table.record_length());
        // Records to a block of 256 KB: a length of 200 gives 262144 / 200 = 1310. A longer record
        // than the block is read singly, and the inner max keeps a length of 0 from dividing by
        // zero.
        const uint32_t per =
            static_cast<uint32_t>(std::max<size_t>(1, (256 * 1024) / std::max<size_t>(rl, 1)));
        std::vector<std::vector<char>> raws(static_cast<size_t>(threads));
        // A block of records read once gives every pass its rows.
        auto build = [&](int worker, size_t from, size_t m) {
          std::vector<char>& raw = raws[static_cast<size_t>(worker)];
          const uint32_t first = static_cast<uint32_t>(from + 1);
          for (uint32_t done = 0; done < m;) {
            // With per at 1310, a share of 3000 records is read as 1310, 1310 and 380.
            const uint32_t k = std::min(per, static_cast<uint32_t>(m) - done);
            raw.resize(static_cast<size_t>(k) * rl);
            Status read = table.ReadRecordsAt(first + done, k, raw.data());
            if (!read.ok()) return read;
            for (size_t p = 0; p < count; ++p) {
              // On one thread the checkers do the building, because only they were told to use the
              // expression. Otherwise each worker has its own builder; the rows span the whole
              // table, so row 0 is record 1.
              RowBuilder& b = single ? *checkers[p] : builders[p]->For(worker, 1);
              for (uint32_t i = 0; i < k; ++i) {
                read = b.BuildRecord(first + done + i, std::string_view(raw.data() + i * rl, rl),
                                     rows[p].get());
                if (!read.ok()) return read;
              }
            }
            // The sums of the records, for the pairs the run keeps.
            const PassDesign& first_design = *passes.front().design;
            // Only the first pass's design is asked for sums, as they depend on the record and not
            // on the pass. They leave out byte 0, the dBase deletion mark, so records that differ
            // only in it have equal sums.
            if (first_design.record_sums != nullptr && rl > 1) {
              for (uint32_t i = 0; i < k; ++i) {
                // Record 1 goes to slot 0. Workers take different records and so write different
                // slots, which needs no lock.
                const size_t at = first + done + i - 1;
                if (at < first_design.record_sums_size)
                  first_design.record_sums[at] =
                      Crc32(std::string_view(raw.data() + i * rl + 1, rl - 1));
              }
            }
            done += k;
          }
          return Status::Ok();
        };
        pass = RunPass(
            n, threads, PassShape{}, build, [&](size_t done) { return progress(done, n, false); },
            &s);
        if (pass == PassEnd::kDone && !progress(n, n, true)) pass = PassEnd::kStopped;
        // The first pass is sorted now; the others while the passes before
        // them are walked.
        if (pass == PassEnd::kDone) {
          std::vector<uint32_t> order = KeyOrder(*rows[0], threads);
          (*built)[0].order =
              std::make_unique<MemoryOrder>(std::move(rows[0]), std::move(order), threads);
          for (size_t p = 1; p < count; ++p) {
            (*built)[p].unsorted = std::move(rows[p]);
            (*built)[p].sort_threads = threads;
          }
        }
      } catch (const std::bad_alloc&) {
        s = Status::Error(StatusCode::kIoError,
                          "Not enough memory for the check's records (TWIN_MEMORY may be set "
                          "higher than the host has)");
      }
    }
    if (pass == PassEnd::kStopped) {
      end = BuildEnd::kStopped;
      break;
    }
    if (s.ok() && pass == PassEnd::kDone) {
      end = BuildEnd::kBuilt;
      break;
    }
    // Drops whatever a failed attempt had already handed over, so that Retry starts with that
    // memory free.
    for (BuiltIndex& b : *built) {
      b.order.reset();
      b.unsorted.reset();
    }
    failure = s;
    if (RunErrorWindow(app, DbRunError(s, "NTX", "CREATE", ntx)) != ErrorChoice::kRetry) break;
  }
  const std::string took = ELAPTIME(start, TIME(*ui.clock));
  // All passes share one read, so each gets the same time and the same failure. A missing field or
  // an expression that does not compile leaves failure unset.
  for (BuiltIndex& b : *built) {
    if (end != BuildEnd::kBuilt) {
      b.order.reset();
      b.unsorted.reset();
    }
    b.ntxtimer = took;
    b.failure = failure;
  }
  UNRESET(ui, "off");
  return end;
}

}  // namespace twin
