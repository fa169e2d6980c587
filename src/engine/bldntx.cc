#include "engine/bldntx.h"

#include <algorithm>
#include <new>

#include "dialogs/net_use.h"
#include "dialogs/run_errors.h"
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
  const uint32_t check = std::min(kAgreementRecords, table.RecordCount());
  std::vector<char> raw(static_cast<size_t>(table.record_length()));
  std::string by_expr, by_hand;
  for (uint32_t r = 1; r <= check; ++r) {
    Status s = table.ReadRecordsAt(r, 1, raw.data());
    const std::string_view bytes(raw.data(), raw.size());
    if (s.ok()) s = expression.Key(r, bytes, &by_expr);
    if (!s.ok()) return s;
    builder.DirectKey(bytes, &by_hand);
    by_expr.resize(static_cast<size_t>(key_len), ' ');
    if (by_hand != by_expr) *agrees = false;
  }
  return Status::Ok();
}

// The pass's builders, one per worker, made when a worker first needs one.
class Builders {
 public:
  Builders(const PassDesign& design, const DbfTable& table, int workers)
      : design_(design), table_(table), builders_(static_cast<size_t>(workers)) {}
  RowBuilder& For(int worker, uint32_t first_recno) {
    std::unique_ptr<RowBuilder>& b = builders_[static_cast<size_t>(worker)];
    if (!b) b = std::make_unique<RowBuilder>(design_, table_);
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

}  // namespace

BuildEnd BLDNTX(App& app, int data_area, const CheckPlan& plan, const PassDesign& design,
                const Resources& resources, const BuildProgress& progress, BuiltIndex* built,
                KeyMethod method) {
  built->order.reset();
  built->ntxtimer.clear();
  if (!plan.key.ok) return BuildEnd::kFailed;
  Ui& ui = *app.ui;
  WorkArea& data = *app.areas->Area(data_area);
  const DbfTable& table = *data.table();
  const std::string ntx = app.fs->HostPath(kCheckIndexName);
  if (app.files->ISFILE(kCheckIndexName)) app.files->FERASE(kCheckIndexName);
  IgnoreError(data.CloseIndexes(),
              "the data table's own indexes are closed, for the check's order is its only one; "
              "an index file the host will not close is no reason to stop the check");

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
    if (method == KeyMethod::kExpression || !agrees) {
      checker.UseExpression(&expression);
      only = &checker;
    }
    const int threads = only != nullptr ? 1 : std::max(1, resources.threads);
    Builders builders(design, table, threads);
    const size_t key_len = static_cast<size_t>(plan.key.key_len);
    PassEnd pass = PassEnd::kDone;
    if (s.ok()) {
      try {
        // What the walk needs of a record besides its key.
        const size_t walk_bytes = design.WalkBytes();
        const MemoryPlan memory = PlanMemory(n, key_len, walk_bytes, resources.memory);
        if (!memory.spill) {
          auto rows = std::make_unique<CheckRows>(design, n);
          pass = FillRows(builders, only, 0, n, n, threads, rows.get(), progress, &s);
          if (pass == PassEnd::kDone && !progress(n, n, true)) pass = PassEnd::kStopped;
          if (pass == PassEnd::kDone) {
            std::vector<uint32_t> order = KeyOrder(*rows, threads);
            built->order =
                std::make_unique<MemoryOrder>(std::move(rows), std::move(order), threads);
          }
        } else {
          auto runs = std::make_unique<SortedRuns>(app.host, ntx, key_len, walk_bytes);
          auto rows = std::make_unique<CheckRows>(design, std::min(memory.piece, n));
          for (size_t first = 0; first < n && pass == PassEnd::kDone && s.ok();
               first += memory.piece) {
            const size_t m = std::min(memory.piece, n - first);
            pass = FillRows(builders, only, first, m, n, threads, rows.get(), progress, &s);
            if (pass == PassEnd::kDone && !progress(first + m, n, true)) pass = PassEnd::kStopped;
            if (pass == PassEnd::kDone) {
              s = runs->Add(rows->Key(0).data(), m, static_cast<uint32_t>(first), threads,
                            [&rows](size_t i, char* dst) { rows->CopyWalkBytes(i, dst); });
            }
          }
          rows.reset();
          if (pass == PassEnd::kDone && s.ok()) s = runs->StartMerge(memory.read_buffer, threads);
          if (pass == PassEnd::kDone && s.ok()) {
            built->order = std::make_unique<SpilledOrder>(design, std::move(runs), n, ntx);
          }
        }
      } catch (const std::bad_alloc&) {
        built->order.reset();
        s = Status::Error(StatusCode::kIoError,
                          "Not enough memory for the check's records (TWIN_MEMORY may be set "
                          "higher than the host has)");
      }
    }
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
  built->ntxtimer = ELAPTIME(start, TIME(*ui.clock));
  UNRESET(ui, "off");
  if (end != BuildEnd::kBuilt && app.files->ISFILE(kCheckIndexName))
    app.files->FERASE(kCheckIndexName);
  return end;
}

}  // namespace twin
