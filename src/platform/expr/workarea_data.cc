#include "platform/expr/workarea_data.h"

namespace twin {

int WorkAreaData::FindField(std::string_view alias, std::string_view name) {
  WorkArea* area = alias.empty() ? &areas_->Current() : areas_->AreaOf(alias);
  // A to J name areas 1 to 10 unless a table uses that letter as its alias.
  if (!area && alias.size() == 1 && alias[0] >= 'A' && alias[0] <= 'J') {
    area = areas_->Area(alias[0] - 'A' + 1);
  }
  if (!area || !area->used()) return -1;
  const DbfTable* table = area->table();
  int field = table->FieldIndex(name);
  if (field < 0) return -1;
  // One binding per field of a table, however often expressions name it.
  for (size_t i = 0; i < bindings_.size(); ++i) {
    const Binding& b = bindings_[i];
    if (b.area == area->number() && b.field == field && b.table == table) {
      return static_cast<int>(i);
    }
  }
  Binding b;
  b.area = area->number();
  b.field = field;
  b.table = table;
  b.field_name = table->field(field).name;
  b.name = alias.empty() ? std::string(name) : std::string(alias) + "->" + std::string(name);
  bindings_.push_back(std::move(b));
  return static_cast<int>(bindings_.size() - 1);
}

bool WorkAreaData::ReadField(int handle, Value* out, std::string* error) {
  if (handle < 0 || static_cast<size_t>(handle) >= bindings_.size()) {
    *error = "Unknown field";
    return false;
  }
  const Binding& b = bindings_[static_cast<size_t>(handle)];
  WorkArea* area = areas_->Area(b.area);
  // A table opened later may sit at the same address; the field must
  // still be the one compiled against.
  if (!area || area->table() != b.table || b.field >= b.table->FieldCount() ||
      b.table->field(b.field).name != b.field_name) {
    *error = "Field no longer available: " + b.name;
    return false;
  }
  b.table->ReadField(b.field, out);
  return true;
}

bool WorkAreaData::Deleted() { return areas_->Current().Deleted(); }

int64_t WorkAreaData::RecNo() { return areas_->Current().RecNo(); }

}  // namespace twin
