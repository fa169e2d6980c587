/*
 * Lets compiled expressions read fields of the record a check run stands on, without moving the
 * work area's record pointer. FindField turns a name into a handle, and ReadField later uses that
 * handle to choose the source: the raw record bytes, the fields kept for a row, or a read by
 * record number. One of the StandOn calls therefore has to come before the evaluation it is meant
 * for.
 */
#include "engine/record_data.h"

#include <utility>

namespace twin {
namespace {

// Handles of other tables' fields lie above every field of the data table.
constexpr int kOthersBase = 1 << 20;

}  // namespace

RecordData::RecordData(WorkAreas* areas, int data_area)
    : areas_(areas), data_area_(data_area), others_(areas) {}

const DbfTable* RecordData::Table() const {
  WorkArea* area = areas_->Area(data_area_);
  return area != nullptr && area->used() ? area->table() : nullptr;
}

int RecordData::FindField(std::string_view alias, std::string_view name) {
  WorkArea* area = alias.empty() ? &areas_->Current() : areas_->AreaOf(alias);
  // A to J name areas 1 to 10 unless a table uses that letter as its alias.
  if (!area && alias.size() == 1 && alias[0] >= 'A' && alias[0] <= 'J') {
    area = areas_->Area(alias[0] - 'A' + 1);
  }
  // Fields of other areas get shifted handles, so 3 becomes 1048579 and ReadField can tell it from
  // field 3 of the data table. A failed lookup stays -1 instead of being shifted into the valid
  // range.
  if (area == nullptr || area->number() != data_area_) {
    int h = others_.FindField(alias, name);
    return h < 0 ? -1 : kOthersBase + h;
  }
  const DbfTable* table = Table();
  const int field = table != nullptr ? table->FieldIndex(name) : -1;
  if (field < 0) return -1;
  bool known = false;
  for (int f : data_fields_) known = known || f == field;
  if (!known) data_fields_.push_back(field);
  return field;
}

bool RecordData::ReadField(int handle, Value* out, std::string* error) {
  if (handle >= kOthersBase) return others_.ReadField(handle - kOthersBase, out, error);
  const DbfTable* table = Table();
  if (table == nullptr || handle < 0 || handle >= table->FieldCount()) {
    *error = "Unknown field";
    return false;
  }
  if (!on_row_ && raw_.size() == static_cast<size_t>(table->record_length())) {
    table->ReadFieldOf(raw_, handle, out);
    return true;
  }
  std::string_view bytes;
  if (on_row_ && kept_ && kept_(row_, handle, &bytes)) {
    table->DecodeField(handle, bytes, out);
    return true;
  }
  // One fetched record is held, so further fields of the same record need no second read.
  if (fetched_recno_ != recno_ || fetched_.size() != static_cast<size_t>(table->record_length())) {
    fetched_.resize(static_cast<size_t>(table->record_length()));
    DbStatus s = table->ReadRecordsAt(recno_, 1, fetched_.data());
    if (!s.ok()) {
      // The failed read may have overwritten the buffer, so it no longer counts as holding its
      // former record.
      fetched_recno_ = 0;
      *error = s.message();
      return false;
    }
    fetched_recno_ = recno_;
  }
  table->ReadFieldOf(std::string_view(fetched_.data(), fetched_.size()), handle, out);
  return true;
}

void RecordData::StandOnBytes(uint32_t recno, std::string_view raw) {
  recno_ = recno;
  raw_ = raw;
  deleted_ = !raw.empty() && raw[0] == '*';
  on_row_ = false;
}

void RecordData::StandOnRow(uint32_t recno, size_t row, bool deleted) {
  recno_ = recno;
  row_ = row;
  deleted_ = deleted;
  on_row_ = true;
}

}  // namespace twin
