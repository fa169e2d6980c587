// The expression engine's view of the open tables: binds ExprData to the
// run time's work areas. A bare field name is a field of the area that is
// current when the expression is compiled; alias->field names a field of the
// area with that alias. DELETED() and RECNO() read the area current at
// evaluation.
#ifndef TWIN_PLATFORM_EXPR_WORKAREA_DATA_H_
#define TWIN_PLATFORM_EXPR_WORKAREA_DATA_H_

#include <string>
#include <string_view>
#include <vector>

#include "platform/db/workarea.h"
#include "platform/expr/expr.h"

namespace twin {

class WorkAreaData : public ExprData {
 public:
  // AREAS is not owned and must outlive this object and every expression
  // compiled with it.
  explicit WorkAreaData(WorkAreas* areas) : areas_(areas) {}

  int FindField(std::string_view alias, std::string_view name) override;
  // Fails (instead of reading another table's bytes) when the area was
  // closed or given another table since the expression was compiled.
  bool ReadField(int handle, Value* out, std::string* error) override;
  bool Deleted() override;
  int64_t RecNo() override;

 private:
  struct Binding {
    int area = 0;
    int field = 0;  // 0-based index in the table
    const DbfTable* table = nullptr;
    std::string field_name;  // as the table stores it
    std::string name;        // ALIAS->FIELD or FIELD, for messages
  };
  WorkAreas* areas_;
  std::vector<Binding> bindings_;
};

}  // namespace twin

#endif  // TWIN_PLATFORM_EXPR_WORKAREA_DATA_H_
