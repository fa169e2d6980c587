// The expression engine's view of the data table while a check run holds
// its records in memory. A field of the data table (a bare name while the
// data table is current, or named through its alias or area letter) is read
// from the record the run stands the view on: its raw bytes as the pass
// read them, or the fields the run kept of it. Evaluating an expression
// therefore moves no record pointer. Fields of other tables are read from
// their current records, as usual.
#ifndef TWIN_ENGINE_RECORD_DATA_H_
#define TWIN_ENGINE_RECORD_DATA_H_

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/db/workarea.h"
#include "platform/expr/expr.h"
#include "platform/expr/workarea_data.h"

namespace twin {

class RecordData : public ExprData {
 public:
  // The raw bytes of a field the run kept of a record (its row); false when
  // it did not keep that field (0-based field of the data table).
  using KeptBytes = std::function<bool(size_t row, int field, std::string_view* bytes)>;

  // areas is not owned; data_area is the work area of the data table.
  RecordData(WorkAreas* areas, int data_area);

  int FindField(std::string_view alias, std::string_view name) override;
  // A field the run did not keep is read from the table by record number;
  // false with *error when the record cannot be read.
  bool ReadField(int handle, Value* out, std::string* error) override;
  bool Deleted() override { return deleted_; }
  int64_t RecNo() override { return recno_; }

  // The record in view given by its raw bytes, deletion mark first; the
  // bytes must stay valid while the view stands on them.
  void StandOnBytes(uint32_t recno, std::string_view raw);
  // Where the fields the run keeps of its records are found.
  void SetKept(KeptBytes kept) { kept_ = std::move(kept); }
  // The record in view given by the fields the run kept of it (its row).
  void StandOnRow(uint32_t recno, size_t row, bool deleted);

  // The data table's fields the expressions compiled with this view name,
  // 0-based, in the order they were first named.
  const std::vector<int>& data_fields() const { return data_fields_; }

 private:
  const DbfTable* Table() const;

  WorkAreas* areas_;
  int data_area_;
  WorkAreaData others_;
  std::vector<int> data_fields_;
  uint32_t recno_ = 0;
  bool deleted_ = false;
  std::string_view raw_;
  KeptBytes kept_;
  size_t row_ = 0;
  bool on_row_ = false;
  std::vector<char> fetched_;  // a record read by number for a field not kept
  uint32_t fetched_recno_ = 0;
};

}  // namespace twin

#endif  // TWIN_ENGINE_RECORD_DATA_H_
