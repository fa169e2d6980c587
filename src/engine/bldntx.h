// The temporary index of a check run: records that are alike stand next to
// each other in the order of a key made from all picked fields, normalised
// by the run's three "ignore" options.
//
// The key expression text ("untrim(strip(_upper(...),oign_case,oign_space,
// oign_punct),key_len)") is compiled by the run-time expression engine with
// the program's functions, checked on the data table and stored in the
// index file and the history. The key of each record is then computed
// directly (KeyBuilder), which gives the same text without evaluating the
// expression tree once per record; the first records are computed both ways
// and the build falls back to the expression if the two ever differ.
#ifndef TWIN_ENGINE_BLDNTX_H_
#define TWIN_ENGINE_BLDNTX_H_

#include <memory>
#include <string>
#include <vector>

#include "app/app.h"
#include "engine/check_run.h"
#include "engine/core/compare.h"
#include "engine/core/normalise.h"
#include "platform/db/dbf.h"
#include "platform/expr/expr.h"
#include "platform/expr/workarea_data.h"
#include "platform/ui/errorwin.h"

namespace twin {

// The picked fields of FLDS_DAT, in its order. The current work area is the
// same on return.
std::vector<PickedField> ReadPickedFields(App& app);

// The variables the key expression reads by name: OIGN_CASE, OIGN_SPACE,
// OIGN_PUNCT and KEY_LEN, as they stood when the build started.
class KeyVariables : public ExprVariables {
 public:
  KeyVariables(const IgnoreOptions& options, int key_len) : options_(options), key_len_(key_len) {}
  bool GetVariable(std::string_view name, Value* out) override;

 private:
  IgnoreOptions options_;
  int key_len_;
};

// Computes the index key of the data table's current record, by the
// compiled key expression or directly.
class IndexKeyMaker {
 public:
  IndexKeyMaker(App& app, std::vector<PickedField> picked, const IgnoreOptions& options,
                int key_len);
  IndexKeyMaker(const IndexKeyMaker&) = delete;
  IndexKeyMaker& operator=(const IndexKeyMaker&) = delete;

  // Compiles the key expression against the current work area (the data
  // table) and binds the picked fields to its fields. False with *error
  // when it does not compile or a picked field is not in the table.
  bool Prepare(std::string_view key_expression, const DbfTable* table, RunError* error);
  // The key by the expression; an error when it cannot be evaluated or
  // does not give a text.
  DbStatus ByExpression(std::string* key);
  // The same key computed by KeyBuilder.
  DbStatus Direct(std::string* key);
  // Cuts the compared parts of the current record into its row of rows;
  // values_read when Direct has just read the record's fields.
  void AttachRows(PartRows* rows) { rows_ = rows; }
  void CutRow(bool values_read);

 private:
  WorkAreaData data_;
  KeyVariables vars_;
  ExprEnv env_;
  std::vector<PickedField> picked_;
  std::unique_ptr<CompiledExpr> expr_;
  const DbfTable* table_ = nullptr;
  std::vector<int> field_index_;  // 0-based field of the table per picked field
  std::vector<Value> values_;
  KeyBuilder builder_;
  PartRows* rows_ = nullptr;
  std::vector<std::string> texts_;
  std::vector<std::string_view> views_;
};

// The compared parts' layout of the picked fields: CHK_STRT and CHK_LEN,
// a negative length counting as 0.
std::vector<CheckDesign> CheckDesignOf(const std::vector<int>& chkstrt,
                                       const std::vector<int>& chklens);

// How BLDNTX computes the keys; the direct way unless a test asks.
enum class KeyMethod { kDirect, kExpression };

// BLDNTX: builds "T_W_I_N_.NTX" over the data table (the current work area)
// with the "INDEXING" box, makes it the only and controlling index and
// goes to the first record in key order; writes the first stage of the
// history. Sets run.express, run.key_expression, run.key_len and
// run.ntxtimer, and run.rows with every record's compared parts when they
// fit in memory and `cut_rows` is true. False without drawing anything when no field is picked;
// false after the error window when the build failed.
bool BLDNTX(App& app, CheckRun& run, KeyMethod method = KeyMethod::kDirect, bool cut_rows = true);

}  // namespace twin

#endif  // TWIN_ENGINE_BLDNTX_H_
