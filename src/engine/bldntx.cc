#include "engine/bldntx.h"

#include <algorithm>
#include <new>
#include <utility>

#include "dialogs/net_use.h"
#include "dialogs/run_errors.h"
#include "engine/history.h"
#include "platform/db/workarea.h"
#include "platform/ui/kit.h"
#include "platform/ui/timefn.h"
#include "util/file_fn.h"
#include "util/screen_fn.h"
#include "util/string_fn.h"

namespace twin {
namespace {

constexpr std::string_view kFieldsAlias = "FLDS_DAT";
constexpr std::string_view kConfigAlias = "CONFIG";
// Records on which the direct key is compared with the expression's before
// the build trusts it.
constexpr uint32_t kAgreementRecords = 32;

int IntField(const WorkArea& a, std::string_view name) {
  return static_cast<int>(a.GetField(name).number());
}

// The divider across the indexing box: "╟", 32 times "─", "╢".
void Divider(Ui& ui, int row, std::string_view color) {
  SPRINT(ui, row, 22, "\xC7", color);
  HREPLICATE(ui, row, 23, "\xC4", 32, color);
  SPRINT(ui, row, 55, "\xB6", color);
}

void DrawIndexingBox(App& app) {
  Ui& ui = *app.ui;
  const Session& s = app.session;
  const std::string& col = s.info_col;
  BOX(ui, 4, 22, 15, 55, kFrameDouble, s.info_box, 3, 8);
  SPRINT(ui, 5, 28, "*  I N D E X I N G  *", col);
  SPRINT(ui, 5, 28, "*", "*" + col);
  SPRINT(ui, 5, 48, "*", "*" + col);
  Divider(ui, 6, col);
  Divider(ui, 12, col);
  std::string dbfname;
  if (WorkArea* cfg = app.areas->AreaOf(kConfigAlias)) dbfname = cfg->GetField("DBFNAME").text();
  SPRINT(ui, 8, 27, "File Name:", col);
  // The name as stored is blank-padded to its field's width; it is shown
  // within the box, so that the screen outside the saved area stays whole.
  SPRINT(ui, 8, 38, std::string_view(dbfname).substr(0, 55 - 38), col);
  SPRINT(ui, 9, 24, "Time Started:", col);
  SPRINT(ui, 9, 38, AMPM(TIME(*ui.clock)), col);
  SPRINT(ui, 13, 24, "The keyboard has been disabled", col);
  SPRINT(ui, 14, 25, "during the indexing process.", col);
}

}  // namespace

std::vector<PickedField> ReadPickedFields(App& app) {
  std::vector<PickedField> picked;
  WorkAreas& areas = *app.areas;
  WorkArea* f = areas.AreaOf(kFieldsAlias);
  if (f == nullptr || !f->used()) return picked;
  const int before = areas.current_number();
  areas.Select(f->number());
  FILETOP(app);
  for (; !f->Eof(); f->Skip(1)) {
    if (!f->GetField("PICKED").logical()) continue;
    PickedField p;
    p.name = f->GetField("FIELD_NAME").text();
    std::string type = f->GetField("FIELD_TYPE").text();
    p.type = type.empty() ? ' ' : type[0];
    p.len = IntField(*f, "FIELD_LEN");
    p.chk_strt = IntField(*f, "CHK_STRT");
    p.chk_len = IntField(*f, "CHK_LEN");
    picked.push_back(std::move(p));
  }
  areas.Select(before);
  return picked;
}

bool KeyVariables::GetVariable(std::string_view name, Value* out) {
  if (name == "OIGN_CASE")
    *out = Value::Logical(options_.ign_case);
  else if (name == "OIGN_SPACE")
    *out = Value::Logical(options_.ign_space);
  else if (name == "OIGN_PUNCT")
    *out = Value::Logical(options_.ign_punct);
  else if (name == "KEY_LEN")
    *out = Value::Number(key_len_);
  else
    return false;
  return true;
}

IndexKeyMaker::IndexKeyMaker(App& app, std::vector<PickedField> picked,
                             const IgnoreOptions& options, int key_len)
    : data_(app.areas),
      vars_(options, key_len),
      picked_(std::move(picked)),
      builder_(options, key_len) {
  env_.data = &data_;
  env_.variables = &vars_;
  env_.functions = app.functions;
  env_.clock = app.ui->clock;
}

bool IndexKeyMaker::Prepare(std::string_view key_expression, const DbfTable* table,
                            RunError* error) {
  table_ = table;
  field_index_.clear();
  values_.assign(picked_.size(), Value());
  for (const PickedField& p : picked_) {
    int i = table ? table->FieldIndex(p.name) : -1;
    if (i < 0) {
      error->subsystem = "EXPR";
      error->operation = "INDEX";
      error->message = "Field " + TRIM(p.name) + " is not in the data table";
      error->filename = table ? table->path() : "";
      return false;
    }
    field_index_.push_back(i);
  }
  ExprError e;
  expr_ = CompiledExpr::Compile(key_expression, env_, &e);
  if (!expr_) {
    error->subsystem = "EXPR";
    error->operation = "INDEX";
    error->message = "Index key: " + e.ToString();
    error->filename = table ? table->path() : "";
    return false;
  }
  return true;
}

DbStatus IndexKeyMaker::ByExpression(std::string* key) {
  const Value* v = expr_ ? expr_->Evaluate() : nullptr;
  if (v == nullptr) {
    return DbStatus::Error(DbCode::kInvalid,
                           "Index key: " + (expr_ ? expr_->error().ToString() : std::string()));
  }
  if (!v->is_text()) return DbStatus::Error(DbCode::kInvalid, "Index key is not a text");
  key->assign(v->text());
  return DbStatus::Ok();
}

DbStatus IndexKeyMaker::Direct(std::string* key) {
  builder_.Begin();
  for (size_t i = 0; i < picked_.size(); ++i) {
    table_->ReadField(field_index_[i], &values_[i]);
    builder_.Add(picked_[i], values_[i]);
  }
  builder_.Finish(key);
  return DbStatus::Ok();
}

void IndexKeyMaker::CutRow(bool values_read) {
  const uint32_t r = table_->RecNo();
  if (rows_ == nullptr || r < 1 || r > rows_->rows()) return;
  texts_.resize(picked_.size());
  views_.resize(picked_.size());
  for (size_t i = 0; i < picked_.size(); ++i) {
    const DbfField& f = table_->field(field_index_[i]);
    if (!values_read) table_->ReadField(field_index_[i], &values_[i]);
    CcastInto(f.type, values_[i], f.length, f.decimals, &texts_[i]);
    views_[i] = texts_[i];
  }
  rows_->Set(r - 1, views_);
}

std::vector<CheckDesign> CheckDesignOf(const std::vector<int>& chkstrt,
                                       const std::vector<int>& chklens) {
  std::vector<CheckDesign> design(chklens.size());
  for (size_t i = 0; i < design.size(); ++i) {
    design[i].chk_strt = i < chkstrt.size() ? chkstrt[i] : 1;
    design[i].chk_len = std::max(0, chklens[i]);
  }
  return design;
}

bool BLDNTX(App& app, CheckRun& run, KeyMethod method, bool cut_rows) {
  run.express.clear();
  run.ntxtimer.clear();
  run.key_expression.clear();
  run.key_len = 0;
  std::vector<PickedField> picked = ReadPickedFields(app);
  KeyDesign design = BuildKeyDesign(picked);
  if (!design.ok) return false;
  run.express = design.express;
  run.key_expression = design.key_expression;
  run.key_len = design.key_len;

  Ui& ui = *app.ui;
  WorkArea& data = app.areas->Current();
  const std::string ntx = HostPathOf(app, kCheckIndexName);
  if (app.files->ISFILE(kCheckIndexName)) app.files->FERASE(kCheckIndexName);

  const std::string saved = SAVESCREEN(ui, 4, 22, 16, 56);
  DrawIndexingBox(app);
  UNRESET(ui, "on");
  const std::string start = TIME(*ui.clock);
  const IgnoreOptions options{run.opt.OIGN_CASE, run.opt.OIGN_SPACE, run.opt.OIGN_PUNCT};

  std::shared_ptr<PartRows> rows;
  if (cut_rows) {
    std::vector<int> strt, lens;
    for (const PickedField& p : picked) {
      strt.push_back(p.chk_strt);
      lens.push_back(p.chk_len);
    }
    try {
      rows = std::make_shared<PartRows>(CheckDesignOf(strt, lens), options);
      rows->Resize(data.LastRec());
    } catch (const std::bad_alloc&) {
      rows.reset();  // the walk reads the records instead
    }
  }

  bool built = false;
  for (;;) {
    // The maker lives as long as the work area keeps the key function.
    auto maker = std::make_shared<IndexKeyMaker>(app, picked, options, run.key_len);
    maker->AttachRows(rows.get());
    RunError error;
    if (!maker->Prepare(run.key_expression, data.table(), &error)) {
      if (RunErrorWindow(app, error) == ErrorChoice::kRetry) continue;
      break;
    }
    // The expression must evaluate to a text on the table, and the direct
    // key must give what it gives.
    bool direct = method == KeyMethod::kDirect;
    DbStatus s;
    std::string by_expr, by_hand;
    const uint32_t check = std::max<uint32_t>(1, std::min(kAgreementRecords, data.LastRec()));
    for (uint32_t r = 1; r <= check && s.ok(); ++r) {
      s = data.GoTo(r);
      if (s.ok()) s = maker->ByExpression(&by_expr);
      if (s.ok() && direct) {
        maker->Direct(&by_hand);
        by_expr.resize(static_cast<size_t>(run.key_len), ' ');
        if (by_hand != by_expr) direct = false;
      }
    }
    if (s.ok()) {
      IndexKeyFn fn;
      // The rows are kept alive with the key function, which the work area
      // calls again for a record that changes.
      if (direct) {
        fn = [maker, rows](std::string* key) {
          DbStatus st = maker->Direct(key);
          if (st.ok()) maker->CutRow(true);
          return st;
        };
      } else {
        fn = [maker, rows](std::string* key) {
          DbStatus st = maker->ByExpression(key);
          if (st.ok()) maker->CutRow(false);
          return st;
        };
      }
      try {
        s = data.IndexOn(ntx, run.key_expression, run.key_len, fn);
      } catch (const std::bad_alloc&) {
        (void)data.GoTop();
        s = DbStatus::Error(DbCode::kIoError, "Not enough memory to build the index");
      }
    } else {
      (void)data.GoTop();
    }
    if (s.ok()) {
      built = true;
      break;
    }
    if (RunErrorWindow(app, DbRunError(s, "NTX", "CREATE", ntx)) != ErrorChoice::kRetry) break;
  }
  run.ntxtimer = ELAPTIME(start, TIME(*ui.clock));
  UNRESET(ui, "off");
  if (built) {
    run.rows = rows;
    LOGHISTORY(app, run, 1);
  }
  RESTSCREEN(ui, 4, 22, 16, 56, saved);
  if (!built) {
    if (app.files->ISFILE(kCheckIndexName)) app.files->FERASE(kCheckIndexName);
    return false;
  }
  return !app.areas->NetErr();
}

}  // namespace twin
