/*
 * Turns a plan and a table into a layout, fills one row per record from the raw record bytes, and
 * sorts the finished rows by key. MakePassDesign comes first, since CheckRows sizes its blocks
 * from the design and RowBuilder takes its field numbers and offsets from it. RowBuilder::Build
 * reads a block of records and hands each one to BuildRecord, which writes the key, compared
 * parts, kept bytes and deletion mark. The key comes either from the picked fields or from a
 * KeyExpression. KeyOrder needs every row filled and the keys not yet taken.
 */
#include "engine/record_pass.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "engine/core/crc32.h"
#include "engine/core/key_sort.h"
#include "platform/db/workarea.h"
#include "util/string_fn.h"

namespace twin {
namespace {

// Records read from the file at a time by one builder.
constexpr uint32_t kBlockBytes = 256 * 1024;

}  // namespace

// The last byte is the deletion mark, and a part with a negative length counts as nothing. Parts
// of 10 and 5 with 28 kept bytes give 15 + 28 + 1 = 44.
size_t PassDesign::WalkBytes() const {
  size_t parts = 0;
  for (const PartSpan& d : design) parts += static_cast<size_t>(std::max(0, d.chk_len));
  return parts + kept_len + 1;
}

int PassDesign::KeptIndexOf(int field) const {
  for (size_t k = 0; k < kept.size(); ++k) {
    if (kept[k].field == field) return static_cast<int>(k);
  }
  return -1;
}

// picked and picked_fields run in parallel. RowBuilder uses the field numbers without testing for
// -1, so a name returned here has to stop the run before any row is built.
std::string PassDesign::MissingPickedField() const {
  for (size_t i = 0; i < picked.size(); ++i) {
    if (picked_fields[i] < 0) return TRIM(picked[i].name);
  }
  return std::string();
}

PassDesign MakePassDesign(const CheckPlan& plan, const DbfTable& table,
                          const std::vector<int>& extra_fields) {
  PassDesign d;
  d.picked = plan.picked;
  for (const PickedField& p : plan.picked) d.picked_fields.push_back(table.FieldIndex(p.name));
  d.ignore = plan.ignore;
  d.blank_no_hit = plan.passes.blank == BlankRule::kNoHit;
  d.key_len = plan.key.key_len;
  d.design = plan.design();
  // Gives a field its place in the kept block on first request and returns the same index for
  // repeats. Fields of widths 20 and 8 get offsets 0 and 20 and leave kept_len at 28; asking for
  // the first again returns 0 and adds no bytes.
  auto keep = [&d, &table](int field) {
    int k = d.KeptIndexOf(field);
    if (k >= 0) return k;
    KeptField f;
    f.field = field;
    f.offset = d.kept_len;
    f.length = static_cast<size_t>(table.field(field).length);
    d.kept_len += f.length;
    d.kept.push_back(f);
    return static_cast<int>(d.kept.size() - 1);
  };
  for (const ReportColumn& c : plan.listed) {
    const int field = table.FieldIndex(c.name);
    // A column the table lacks still takes an entry, so listed keeps the same positions as the
    // plan's columns.
    d.listed.push_back(field < 0 ? -1 : keep(field));
  }
  for (int field : extra_fields) {
    if (field >= 0 && field < table.FieldCount()) keep(field);
  }
  return d;
}

// kept_ points into the design rather than copying it, so the design must outlive the rows and its
// kept list must stay unchanged.
CheckRows::CheckRows(const PassDesign& design, size_t records)
    : records_(records),
      key_len_(design.key_len),
      kept_len_(design.kept_len),
      kept_(&design.kept),
      keys_(records * static_cast<size_t>(design.key_len)),
      kept_block_(records * design.kept_len),
      deleted_(records),
      parts_(design.design, design.ignore, design.blank_no_hit) {
  parts_.ResizeForWriting(records);
}

// The order is compared parts, kept bytes, deletion mark. SetWalkBytes reads the same order back,
// so the two must change together. The key is not included.
void CheckRows::CopyWalkBytes(size_t row, char* dst) const {
  const std::string_view parts = parts_.Row(row);
  parts.copy(dst, parts.size());
  dst += parts.size();
  std::copy(kept_block_.data() + row * kept_len_, kept_block_.data() + (row + 1) * kept_len_, dst);
  dst[kept_len_] = static_cast<char>(deleted_[row]);
}

void CheckRows::SetWalkBytes(size_t row, const char* src) {
  parts_.SetBytes(row, src);
  src += parts_.total_checks();
  std::copy(src, src + kept_len_, kept_block_.data() + row * kept_len_);
  deleted_[row] = static_cast<uint8_t>(src[kept_len_]);
}

void FieldComparisonText(const DbfTable& table, int field, std::string_view bytes, Value* scratch,
                         std::string* out) {
  table.DecodeField(field, bytes, scratch);
  ComparisonTextOf(table.field(field), *scratch, out);
}

void ComparisonTextOf(const DbfField& field, const Value& value, std::string* out) {
  CcastInto(field.type, value, field.length, field.decimals, out);
}

std::string_view FieldComparisonView(const DbfTable& table, int field, std::string_view bytes,
                                     Value* scratch, std::string* out) {
  // A character field decodes to its bytes, and CCAST gives them back.
  if (CcastIsTheText(table.field(field).type)) return bytes;
  FieldComparisonText(table, field, bytes, scratch, out);
  return *out;
}

void ListedTexts(const PassDesign& design, const DbfTable& table, const char* kept,
                 std::vector<std::string>* made, std::vector<std::string_view>* texts,
                 Value* scratch) {
  const size_t n = design.listed.size();
  // Sized before any view is taken: resizing later could move the strings and leave earlier views
  // dangling.
  made->resize(n);
  texts->resize(n);
  for (size_t i = 0; i < n; ++i) {
    std::string_view& text = (*texts)[i];
    // Clears the view left from the previous record, so a column without a field reads as empty.
    text = {};
    const int k = design.listed[i];
    if (k < 0) continue;
    const KeptField& f = design.kept[static_cast<size_t>(k)];
    text = FieldComparisonView(table, f.field, std::string_view(kept + f.offset, f.length), scratch,
                               &(*made)[i]);
  }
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

KeyExpression::KeyExpression(App& app, int data_area, const IgnoreOptions& options, int key_len)
    : data_(app.areas, data_area), vars_(options, key_len) {
  // env_ holds the addresses of this object's own data_ and vars_, so a copied or moved
  // KeyExpression would still refer to the old object's members.
  env_.data = &data_;
  env_.variables = &vars_;
  env_.functions = app.functions;
  env_.clock = app.ui->clock;
}

bool KeyExpression::Compile(std::string_view key_expression, std::string* error) {
  Status status = CompiledExpr::Compile(key_expression, env_, &expr_);
  if (!status.ok()) *error = "Index key: " + status.message();
  return status.ok();
}

// The key comes back at whatever length the expression gives; fitting it to KEY_LEN is left to
// BuildRecord. The view stays on raw afterwards, until the next call replaces it.
Status KeyExpression::Key(uint32_t recno, std::string_view raw, std::string* key) {
  data_.StandOnBytes(recno, raw);
  // An expression that was never compiled takes the same error path as a failed evaluation, with
  // no detail after the prefix.
  const Value* v = expr_ ? expr_->Evaluate() : nullptr;
  if (v == nullptr) {
    return Status::Error(StatusCode::kInvalid,
                         "Index key: " + (expr_ ? expr_->error().message() : std::string()));
  }
  if (!v->is_text()) return Status::Error(StatusCode::kInvalid, "Index key is not a text");
  key->assign(v->text());
  return Status::Ok();
}

RowBuilder::RowBuilder(const PassDesign& design, const DbfTable& table)
    : design_(design),
      table_(table),
      builder_(design.ignore, design.key_len),
      values_(design.picked.size()),
      texts_(design.picked.size()),
      views_(design.picked.size()) {}

void RowBuilder::DecodePicked(std::string_view raw) {
  // Begin starts a new key; the fields are then added in plan order, and the caller ends it with
  // Finish.
  builder_.Begin();
  for (size_t i = 0; i < design_.picked.size(); ++i) {
    table_.ReadFieldOf(raw, design_.picked_fields[i], &values_[i]);
    builder_.Add(design_.picked[i], values_[i]);
  }
}

void RowBuilder::DirectKey(std::string_view raw, std::string* key) {
  DecodePicked(raw);
  builder_.Finish(key);
}

Status RowBuilder::BuildRecord(uint32_t recno, std::string_view raw, CheckRows* rows) {
  // The subtraction is unsigned, so recno must not be below first_recno_. With first_recno_ 1001,
  // record 1003 fills row 2.
  const size_t row = recno - first_recno_;
  // The key: KEY_LEN bytes, cut or blank-padded. The direct key decodes
  // the picked fields, which their compared parts then take as they are.
  const bool decoded = expression_ == nullptr;
  char* slot = rows->KeySlot(row);
  if (decoded) {
    DecodePicked(raw);
    builder_.Finish(slot);  // KEY_LEN is the builder's length
  } else {
    Status s = expression_->Key(recno, raw, &key_);
    if (!s.ok()) return s;
    const size_t k = static_cast<size_t>(rows->key_len());
    // With KEY_LEN 10, a 7-byte key is copied whole and followed by 3 blanks, while a 14-byte key
    // keeps its first 10 bytes.
    const size_t n = std::min(k, key_.size());
    std::memcpy(slot, key_.data(), n);
    std::memset(slot + n, ' ', k - n);
  }
  // The compared parts of the picked fields.
  for (size_t i = 0; i < design_.picked.size(); ++i) {
    const int field = design_.picked_fields[i];
    const DbfField& f = table_.field(field);
    // With a key expression DecodePicked has not run, so values_ holds nothing of this record and
    // the text must come from the raw bytes.
    if (!decoded) {
      views_[i] = FieldComparisonView(
          table_, field, raw.substr(static_cast<size_t>(f.offset), static_cast<size_t>(f.length)),
          &values_[i], &texts_[i]);
    } else if (CcastIsTheText(f.type)) {
      // This view points into values_[i], and others into texts_ or raw, so the parts have to be
      // set before the next record overwrites them.
      views_[i] = values_[i].text();
    } else {
      ComparisonTextOf(f, values_[i], &texts_[i]);
      views_[i] = texts_[i];
    }
  }
  rows->parts().Set(row, views_);
  // The kept fields' bytes and the deletion mark.
  char* kept = rows->KeptSlot(row);
  for (const KeptField& f : design_.kept) {
    // Two offsets are in play: the table's gives the place in the raw record, counted with the
    // deletion mark, and the kept field's gives the place in the row's kept block.
    raw.substr(static_cast<size_t>(table_.field(f.field).offset), f.length)
        .copy(kept + f.offset, f.length);
  }
  rows->SetDeleted(row, !raw.empty() && raw[0] == '*');
  return Status::Ok();
}

Status RowBuilder::Build(uint32_t first, uint32_t count, CheckRows* rows) {
  const size_t rl = static_cast<size_t>(table_.record_length());
  // Whole records per read, and at least one. A 100-byte record gives 262144 / 100 = 2621; a
  // record longer than the block is read singly. The inner max avoids dividing by zero.
  const uint32_t per =
      static_cast<uint32_t>(std::max<size_t>(1, kBlockBytes / std::max<size_t>(rl, 1)));
  for (uint32_t done = 0; done < count;) {
    const uint32_t n = std::min(per, count - done);
    block_.resize(static_cast<size_t>(n) * rl);
    Status s = table_.ReadRecordsAt(first + done, n, block_.data());
    // An error ends the build at once; rows already filled stay filled, and the remaining ones are
    // still unset.
    if (!s.ok()) return s;
    for (uint32_t i = 0; i < n; ++i) {
      const std::string_view raw(block_.data() + i * rl, rl);
      s = BuildRecord(first + done + i, raw, rows);
      if (!s.ok()) return s;
      // Sums are indexed by record number over the whole table, not by row: with first_recno_
      // 1001, record 1001 fills row 0 but its sum goes to entry 1000. The rl > 0 test below
      // matters because substr(1) throws on an empty view.
      const size_t at = first + done + i - 1;
      if (design_.record_sums != nullptr && at < design_.record_sums_size && rl > 0)
        design_.record_sums[at] = Crc32(raw.substr(1));
    }
    done += n;
  }
  return Status::Ok();
}

std::vector<uint32_t> KeyOrder(const CheckRows& rows, int threads) {
  // With no rows there is no key block to point at, so the sort is not called.
  if (rows.size() == 0) return {};
  // Rows counted from 1 are the record numbers.
  return SortKeys(rows.Key(0).data(), rows.size(), static_cast<size_t>(rows.key_len()), 1, threads);
}

}  // namespace twin
