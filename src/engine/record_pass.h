// The one pass of a check run over the data table: for every record it
// builds what the rest of the run needs, once, into a slot of its own:
//   - the index key (KEY_LEN bytes, as the key expression gives it);
//   - the compared parts of the picked fields (PARSE_STR of CCAST);
//   - the stored bytes of the fields the listing shows and the record
//     filter reads, and the deletion mark.
// The walk then scores, filters, lists and marks from these slots and reads
// the table no more.
//
// The pass is cut so that it can run on blocks of records side by side: a
// RowBuilder owns all the scratch it writes, reads its records straight
// from the file (DbfTable::ReadRecordsAt) and writes only the rows of its
// own records into CheckRows, whose slots are all allocated before the pass
// starts. Putting the records in key order is a separate step (KeyOrder)
// over the finished rows.
#ifndef TWIN_ENGINE_RECORD_PASS_H_
#define TWIN_ENGINE_RECORD_PASS_H_

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/check_plan.h"
#include "engine/core/compare.h"
#include "engine/core/normalise.h"
#include "engine/record_data.h"
#include "platform/db/dbf.h"
#include "platform/expr/expr.h"

namespace twin {

// A field of the data table whose stored bytes the pass keeps of every
// record.
struct KeptField {
  int field = -1;     // 0-based field of the data table
  size_t offset = 0;  // where its bytes start in a record's kept block
  size_t length = 0;  // the field's width
};

// What the pass builds of each record, worked out from the plan and the
// data table.
struct PassDesign {
  std::vector<PickedField> picked;  // the plan's picked fields
  std::vector<int> picked_fields;   // 0-based table field of each; -1 when the table has none
  IgnoreOptions ignore;
  // A compared part blank in both records scores no hit (BlankRule::kNoHit).
  bool blank_no_hit = false;
  int key_len = 0;
  std::vector<PartSpan> design;  // where the compared parts lie
  std::vector<KeptField> kept;   // each table field at most once
  std::vector<int> listed;       // kept field of each listed column; -1 when not in the table
  size_t kept_len = 0;           // bytes kept per record
  // When set, the pass also puts each record's CRC-32 without its deletion
  // mark (RecordSum) at record_sums[recno - 1], for the pairs the run keeps
  // for review; the caller sizes it to the table's records. Builders of
  // disjoint records write disjoint entries.
  uint32_t* record_sums = nullptr;
  size_t record_sums_size = 0;

  // What the walk needs of a record as one run of bytes (the compared
  // parts, the kept fields, the deletion mark): CheckRows::CopyWalkBytes.
  size_t WalkBytes() const;
  // The kept field of table field `field`, or -1.
  int KeptIndexOf(int field) const;
  // The first picked field the table does not have (trimmed), or "".
  std::string MissingPickedField() const;
};

// The design for the plan on this table; extra_fields (the fields the
// record filter reads) are kept besides the listed ones.
PassDesign MakePassDesign(const CheckPlan& plan, const DbfTable& table,
                          const std::vector<int>& extra_fields);

// The slots of every record of the table, row r for record r + 1.
class CheckRows {
 public:
  // Allocates every slot, unset (the pass writes every byte of a row);
  // throws std::bad_alloc when they do not fit.
  CheckRows(const PassDesign& design, size_t records);
  CheckRows(const CheckRows&) = delete;
  CheckRows& operator=(const CheckRows&) = delete;

  size_t size() const { return records_; }
  int key_len() const { return key_len_; }

  std::string_view Key(size_t row) const {
    return std::string_view(keys_.data() + row * key_stride(), key_stride());
  }
  char* KeySlot(size_t row) { return keys_.data() + row * key_stride(); }
  // Gives up the keys (once the rows are sorted; Key must not be asked
  // for afterwards).
  RawBlock<char> TakeKeys() { return std::move(keys_); }

  PartRows& parts() { return parts_; }
  const PartRows& parts() const { return parts_; }

  // The kept bytes of kept field k of a row.
  std::string_view Kept(size_t row, size_t k) const {
    const KeptField& f = (*kept_)[k];
    return std::string_view(kept_block_.data() + row * kept_len_ + f.offset, f.length);
  }
  char* KeptSlot(size_t row) { return kept_block_.data() + row * kept_len_; }
  const char* KeptSlot(size_t row) const { return kept_block_.data() + row * kept_len_; }
  // The length of a row's kept bytes, every kept field's in turn.
  size_t kept_len() const { return kept_len_; }

  bool Deleted(size_t row) const { return deleted_[row] != 0; }
  void SetDeleted(size_t row, bool on) { deleted_[row] = on ? 1 : 0; }

  // What the walk needs of a row as one run of bytes, to keep it in the
  // work file (PassDesign::WalkBytes of them).
  void CopyWalkBytes(size_t row, char* dst) const;
  void SetWalkBytes(size_t row, const char* src);

 private:
  size_t key_stride() const { return static_cast<size_t>(key_len_); }

  size_t records_;
  int key_len_;
  size_t kept_len_;
  const std::vector<KeptField>* kept_;
  // Filled by the pass, every byte of a row, so they start unset.
  RawBlock<char> keys_;
  RawBlock<char> kept_block_;
  RawBlock<uint8_t> deleted_;
  PartRows parts_;
};

// CCAST of a field of the data table given by its stored bytes: the one
// way the run turns a field value into comparison text, for the compared
// parts and for the listing alike. ComparisonTextOf is its second half, for
// a value already read from those bytes.
void FieldComparisonText(const DbfTable& table, int field, std::string_view bytes, Value* scratch,
                         std::string* out);
void ComparisonTextOf(const DbfField& field, const Value& value, std::string* out);
// FieldComparisonText as a view: a character field's text is its stored
// bytes themselves; any other is made in *out.
std::string_view FieldComparisonView(const DbfTable& table, int field, std::string_view bytes,
                                     Value* scratch, std::string* out);

// The comparison texts of the listed fields of a record, from its kept
// bytes (a row's KeptSlot), one per listed column (empty for a column the
// table does not have), as views: a character field's text is its stored
// bytes, in kept; the others' are made in (*made)[i]. The views hold while
// kept and *made stay as they are.
void ListedTexts(const PassDesign& design, const DbfTable& table, const char* kept,
                 std::vector<std::string>* made, std::vector<std::string_view>* texts,
                 Value* scratch);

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

// The index key of a record by the compiled key expression, over the
// record's raw bytes. It evaluates one record at a time (the expression
// engine keeps its state in the compiled program).
class KeyExpression {
 public:
  KeyExpression(App& app, int data_area, const IgnoreOptions& options, int key_len);
  // False with *error when the expression does not compile.
  bool Compile(std::string_view key_expression, std::string* error);
  // The key of record recno given by its raw bytes; an error when the
  // expression cannot be evaluated or does not give a text.
  Status Key(uint32_t recno, std::string_view raw, std::string* key);

 private:
  RecordData data_;
  KeyVariables vars_;
  ExprEnv env_;
  std::unique_ptr<CompiledExpr> expr_;
};

// Builds rows. Each builder holds its own scratch, so builders of disjoint
// record ranges may run at the same time on the same CheckRows.
class RowBuilder {
 public:
  RowBuilder(const PassDesign& design, const DbfTable& table);

  // The keys by the key expression instead of directly (not to be shared
  // between builders running at the same time).
  void UseExpression(KeyExpression* expression) { expression_ = expression; }

  // Record recno goes into row recno - first_recno (1 unless set): a
  // piece of the table fills rows of its own.
  void set_first_recno(uint32_t first) { first_recno_ = first; }

  // Reads records first to first + count - 1 and fills their rows.
  Status Build(uint32_t first, uint32_t count, CheckRows* rows);
  // Fills the row of record recno from its raw bytes.
  Status BuildRecord(uint32_t recno, std::string_view raw, CheckRows* rows);
  // The key of a record by KeyBuilder, without touching any row.
  void DirectKey(std::string_view raw, std::string* key);

 private:
  // Decodes the picked fields into values_ and gives them to the key
  // builder.
  void DecodePicked(std::string_view raw);

  const PassDesign& design_;
  const DbfTable& table_;
  KeyExpression* expression_ = nullptr;
  KeyBuilder builder_;
  std::vector<Value> values_;
  std::vector<std::string> texts_;
  std::vector<std::string_view> views_;
  std::string key_;
  std::vector<char> block_;
  uint32_t first_recno_ = 1;
};

// The records in key order: the record numbers of the rows sorted by key,
// bytes compared as unsigned, equal keys in record-number order.
// Sorted on `threads` threads.
std::vector<uint32_t> KeyOrder(const CheckRows& rows, int threads = 1);

}  // namespace twin

#endif  // TWIN_ENGINE_RECORD_PASS_H_
