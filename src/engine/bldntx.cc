#include "engine/bldntx.h"

#include <algorithm>
#include <new>

#include "dialogs/net_use.h"
#include "dialogs/run_errors.h"
#include "platform/db/index.h"
#include "platform/db/workarea.h"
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
DbStatus DirectKeyAgrees(const DbfTable& table, RowBuilder& builder, KeyExpression& expression,
                         int key_len, bool* agrees) {
  *agrees = true;
  const uint32_t check = std::min(kAgreementRecords, table.RecordCount());
  std::vector<char> raw(static_cast<size_t>(table.record_length()));
  std::string by_expr, by_hand;
  for (uint32_t r = 1; r <= check; ++r) {
    DbStatus s = table.ReadRecordsAt(r, 1, raw.data());
    const std::string_view bytes(raw.data(), raw.size());
    if (s.ok()) s = expression.Key(r, bytes, &by_expr);
    if (!s.ok()) return s;
    builder.DirectKey(bytes, &by_hand);
    by_expr.resize(static_cast<size_t>(key_len), ' ');
    if (by_hand != by_expr) *agrees = false;
  }
  return DbStatus::Ok();
}

// The sorted records into the index file.
DbStatus WriteIndexFile(App& app, const std::string& path, const CheckPlan& plan,
                        const CheckRows& rows, const std::vector<uint32_t>& order) {
  return IndexFile::WriteSorted(
      app.host, path, plan.key.key_expression, plan.key.key_len, order.size(),
      [&](size_t pos) { return rows.Key(order[pos] - 1); }, [&](size_t pos) { return order[pos]; });
}

}  // namespace

bool BLDNTX(App& app, int data_area, const CheckPlan& plan, const PassDesign& design,
            CheckRows* rows, BuiltIndex* built, KeyMethod method) {
  built->order.clear();
  built->ntxtimer.clear();
  if (!plan.key.ok) return false;
  Ui& ui = *app.ui;
  WorkArea& data = *app.areas->Area(data_area);
  const DbfTable& table = *data.table();
  const std::string ntx = HostPathOf(app, kCheckIndexName);
  if (app.files->ISFILE(kCheckIndexName)) app.files->FERASE(kCheckIndexName);
  // The data table's own indexes are closed: the check's order is its only one.
  (void)data.CloseIndexes();

  UNRESET(ui, "on");
  const std::string start = TIME(*ui.clock);
  bool ok = false;
  for (;;) {
    const std::string missing = design.MissingPickedField();
    if (!missing.empty()) {
      if (RunErrorWindow(app,
                         IndexError(table, "Field " + missing + " is not in the data table")) ==
          ErrorChoice::kRetry)
        continue;
      break;
    }
    KeyExpression expression(app, data_area, plan.ignore(), plan.key.key_len);
    std::string message;
    if (!expression.Compile(plan.key.key_expression, &message)) {
      if (RunErrorWindow(app, IndexError(table, message)) == ErrorChoice::kRetry) continue;
      break;
    }
    RowBuilder builder(design, table);
    // The expression must evaluate to a text on the table, and the direct
    // key must give what it gives.
    bool agrees = false;
    DbStatus s = DirectKeyAgrees(table, builder, expression, plan.key.key_len, &agrees);
    if (s.ok()) {
      if (method == KeyMethod::kExpression || !agrees) builder.UseExpression(&expression);
      s = builder.Build(1, table.RecordCount(), rows);
    }
    if (s.ok()) {
      try {
        built->order = KeyOrder(*rows);
        s = WriteIndexFile(app, ntx, plan, *rows, built->order);
      } catch (const std::bad_alloc&) {
        s = DbStatus::Error(DbCode::kIoError, "Not enough memory to sort the records");
      }
    }
    if (s.ok()) {
      ok = true;
      break;
    }
    built->order.clear();
    if (RunErrorWindow(app, DbRunError(s, "NTX", "CREATE", ntx)) != ErrorChoice::kRetry) break;
  }
  built->ntxtimer = ELAPTIME(start, TIME(*ui.clock));
  UNRESET(ui, "off");
  if (!ok && app.files->ISFILE(kCheckIndexName)) app.files->FERASE(kCheckIndexName);
  return ok;
}

}  // namespace twin
