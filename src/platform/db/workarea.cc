/*
 * Gives each work area a cursor over one table, moving either in record order or through the
 * controlling index, and manages the set of areas. Edits wait in the table's record buffer until
 * Commit writes the record and Reindex refreshes its keys, so moves and index changes call Commit
 * first. The cursor is the table's own position together with eof_, bof_ and index_pos_, which
 * have to change together; GoPhantom and LoadAt do most of that. Index files are written later, by
 * a flush or a close. The set opens and closes tables in its current area and keeps the network
 * error flag that locking sets.
 */
#include "platform/db/workarea.h"

#include "platform/core/trim.h"

#include <algorithm>

namespace twin {
namespace {

constexpr int kMaxIndexes = 15;

// Changes the ASCII letters a to z only, independent of the locale; all other bytes stay as they
// are.
char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

std::string UpperTrim(std::string_view s) {
  std::string out;
  for (char c : TrimBlanks(s)) out.push_back(Upper(c));
  return out;
}

// The file's name without directory and extension, as the default alias.
std::string StemOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  size_t dot = name.find_last_of('.');
  // A dot in first place is not taken for an extension, so the name does not end up empty:
  // "data/Customer.dbf" gives CUSTOMER, and ".dbf" gives .DBF.
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  return UpperTrim(name);
}

Status NoTable() {
  return Status::Error(StatusCode::kInvalid, "No table is open in this work area");
}

}  // namespace

// --- WorkArea ----------------------------------------------------------------

void WorkArea::Reset() {
  indexes_.clear();
  key_fns_.clear();
  order_ = 0;
  locks_.clear();
  file_locked_ = false;
  table_.reset();
  alias_.clear();
  path_.clear();
  shared_ = false;
  eof_ = bof_ = true;
  found_ = false;
  index_pos_ = 0;
}

Status WorkArea::NeedWritable() const {
  if (!table_) return NoTable();
  if (table_->read_only()) {
    return Status::Error(StatusCode::kReadOnly, path_ + " is open for reading only");
  }
  return Status::Ok();
}

// Builds on NeedWritable, so a missing or read-only table is reported before the question of
// sharing comes up.
Status WorkArea::NeedExclusive(const char* what) const {
  Status s = NeedWritable();
  if (!s.ok()) return s;
  if (shared_) {
    return Status::Error(StatusCode::kInvalid,
                         std::string(what) + " needs " + path_ + " opened for exclusive use");
  }
  return Status::Ok();
}

// Puts the table on record 0, its place past the end. index_pos_ becomes one past the last entry,
// so a Skip(-1) from here lands on the last record in index order.
Status WorkArea::GoPhantom() {
  Status s = table_->Go(0);
  eof_ = true;
  index_pos_ = controlling() ? controlling()->size() : 0;
  return s;
}

// Needs a controlling index and a pos below its size; callers check both. eof_ is taken from where
// the table really landed, in case the index names a record the table does not have.
Status WorkArea::LoadAt(size_t pos) {
  const IndexFile* ix = controlling();
  index_pos_ = pos;
  uint32_t recno = ix->RecNoAt(pos);
  Status s = table_->Go(recno);
  eof_ = table_->AtPhantom();
  return s;
}

// Runs before the cursor flags are touched, so a record that cannot be written stops the move and
// leaves the area where it was.
Status WorkArea::BeforeMove() {
  if (Status c = Commit(); !c.ok()) return c;
  // Another user may have appended to a shared table since the last move.
  if (table_->shared()) return table_->Refresh();
  return Status::Ok();
}

Status WorkArea::GoTop() {
  if (!table_) return NoTable();
  if (Status c = BeforeMove(); !c.ok()) return c;
  bof_ = eof_ = false;
  Status s;
  if (const IndexFile* ix = controlling()) {
    s = ix->size() == 0 ? GoPhantom() : LoadAt(0);
  } else {
    s = table_->RecordCount() == 0 ? GoPhantom() : table_->Go(1);
  }
  // With nothing to stand on, the area is at both ends at once.
  if (eof_) bof_ = true;
  return s;
}

Status WorkArea::GoBottom() {
  if (!table_) return NoTable();
  if (Status c = BeforeMove(); !c.ok()) return c;
  bof_ = eof_ = false;
  Status s;
  if (const IndexFile* ix = controlling()) {
    s = ix->size() == 0 ? GoPhantom() : LoadAt(ix->size() - 1);
  } else {
    uint32_t n = table_->RecordCount();
    s = n == 0 ? GoPhantom() : table_->Go(n);
  }
  if (eof_) bof_ = true;
  return s;
}

// Takes a physical record number whatever the order. A number out of range leaves the area at the
// end, and bof_ is set as well only when the table is empty.
Status WorkArea::GoTo(uint32_t recno) {
  if (!table_) return NoTable();
  if (Status c = BeforeMove(); !c.ok()) return c;
  bof_ = eof_ = false;
  if (recno < 1 || recno > table_->RecordCount()) {
    Status s = GoPhantom();
    bof_ = table_->RecordCount() == 0;
    return s;
  }
  Status s = table_->Go(recno);
  eof_ = table_->AtPhantom();
  if (const IndexFile* ix = controlling()) {
    // Finds the record's place in the index, so that a later Skip continues from there in key
    // order.
    size_t pos = ix->PositionOf(recno);
    // A record the index does not hold has no place in its order; a skip
    // from it goes to the end.
    index_pos_ = pos == IndexFile::kNotFound ? ix->size() : pos;
  }
  return s;
}

Status WorkArea::Skip(int64_t n) {
  if (!table_) return NoTable();
  if (Status c = BeforeMove(); !c.ok()) return c;
  // A skip of 0 stays on the record but loads it again, after the refresh BeforeMove makes on a
  // shared table.
  if (n == 0) {
    if (eof_) return GoPhantom();
    Status s = table_->Go(table_->RecNo());
    eof_ = table_->AtPhantom();
    return s;
  }
  // Beyond every possible record either way; keeps the sums below in range.
  n = std::clamp<int64_t>(n, -(int64_t{1} << 40), int64_t{1} << 40);
  bof_ = eof_ = false;
  Status s;
  if (const IndexFile* ix = controlling()) {
    int64_t size = static_cast<int64_t>(ix->size());
    // With 5 entries and index_pos_ 3, a skip of 4 gives 7 and ends past the end, while a skip of
    // -5 gives -2 and stops on the first entry with bof_ set.
    int64_t pos = static_cast<int64_t>(index_pos_) + n;
    if (pos >= size) {
      s = GoPhantom();
    } else if (pos < 0) {
      if (size == 0) {
        s = GoPhantom();
      } else {
        s = LoadAt(0);
      }
      bof_ = true;
    } else {
      s = LoadAt(static_cast<size_t>(pos));
    }
  } else {
    int64_t count = table_->RecordCount();
    int64_t cur = table_->RecNo();
    // Past the end counts as one beyond the last record: with 10 records cur becomes 11, so a skip
    // of -1 reaches record 10.
    if (cur < 1 || cur > count) cur = count + 1;
    int64_t target = cur + n;
    if (target > count) {
      s = GoPhantom();
    } else if (target < 1) {
      // Moving before the start stays on record 1 and sets bof_, so the area still has a readable
      // record unless the table is empty.
      s = count == 0 ? GoPhantom() : table_->Go(1);
      bof_ = true;
    } else {
      s = table_->Go(static_cast<uint32_t>(target));
      eof_ = table_->AtPhantom();
    }
  }
  if (bof_ && table_->RecordCount() == 0) eof_ = true;
  return s;
}

uint32_t WorkArea::RecNo() const { return table_ ? table_->RecNo() : 0; }
uint32_t WorkArea::LastRec() const { return table_ ? table_->RecordCount() : 0; }
bool WorkArea::Deleted() const { return table_ && !table_->AtPhantom() && table_->Deleted(); }

int WorkArea::FieldCount() const { return table_ ? table_->FieldCount() : 0; }

std::string WorkArea::FieldName(int n) const {
  // Field numbers count from 1 here and from 0 in the table, hence the n - 1 in this and the
  // following methods.
  if (!table_ || n < 1 || n > table_->FieldCount()) return std::string();
  return UpperTrim(table_->field(n - 1).name);
}

int WorkArea::FieldPos(std::string_view name) const {
  // Adding 1 turns the table's 0-based index into a field number and a miss into 0, which GetField
  // and PutField refuse as out of range.
  return table_ ? table_->FieldIndex(name) + 1 : 0;
}

Value WorkArea::GetField(int n) const {
  if (!table_ || n < 1 || n > table_->FieldCount()) return Value();
  return table_->GetField(n - 1);
}

// Fills a Value the caller owns, so a loop can use the same one again; a bad field number empties
// it rather than leaving the previous content.
void WorkArea::ReadField(int n, Value* out) const {
  if (!table_ || n < 1 || n > table_->FieldCount()) {
    *out = Value();
    return;
  }
  table_->ReadField(n - 1, out);
}

Value WorkArea::GetField(std::string_view name) const { return GetField(FieldPos(name)); }

Status WorkArea::PutField(int n, const Value& v) {
  Status s = NeedWritable();
  if (!s.ok()) return s;
  if (n < 1 || n > table_->FieldCount())
    return Status::Error(StatusCode::kInvalid, "No such field");
  // Changes the record buffer only. The record is written and its keys are renewed by the next
  // Commit.
  return table_->PutField(n - 1, v);
}

Status WorkArea::PutField(std::string_view name, const Value& v) {
  int n = FieldPos(name);
  // Without a table this test is passed over, so that NeedWritable reports the missing table
  // instead of a missing field.
  if (table_ && n == 0) {
    return Status::Error(StatusCode::kInvalid, "Variable not found: " + std::string(name));
  }
  return PutField(n, v);
}

Status WorkArea::PutFields(std::initializer_list<std::pair<std::string_view, Value>> values) {
  Status st;
  // Goes on after a failure, so the remaining fields are still set; the results are gathered into
  // one status.
  for (const auto& [name, value] : values) st.Update(PutField(name, value));
  return st;
}

std::string_view WorkArea::RecordBytes() const {
  if (!table_ || table_->AtPhantom()) return std::string_view();
  return table_->RecordBytes();
}

Status WorkArea::PutRecordBytes(std::string_view raw) {
  Status s = NeedWritable();
  if (!s.ok()) return s;
  return table_->PutRecordBytes(raw);
}

bool WorkArea::Hot() const { return table_ && table_->dirty(); }

Status WorkArea::AppendBlank() {
  Status s = NeedWritable();
  if (!s.ok()) return s;
  owner_->SetNetErr(false);
  // The edit of the current record has to be written and indexed before the table moves to the new
  // one.
  s = Commit();
  if (!s.ok()) return s;
  s = table_->AppendBlank();
  if (!s.ok()) {
    if (s.code() == StatusCode::kLocked) owner_->SetNetErr(true);
    return s;
  }
  bof_ = eof_ = false;
  // A provisional place at the end, which Reindex replaces; it stands if a key function fails
  // before Reindex gets that far.
  if (const IndexFile* ix = controlling()) index_pos_ = ix->size();
  // The blank record enters each index that has a key function right away, under its blank key.
  // Once fields are filled in, Commit moves the entry.
  s = Reindex(table_->RecNo());
  if (!s.ok()) return s;
  // As APPEND BLANK does on a shared table, the new record comes locked.
  if (shared_) LockRecord(table_->RecNo());
  return s;
}

Status WorkArea::Delete() {
  Status s = NeedWritable();
  // A waiting edit goes through Commit so that its keys reach the indexes before the mark is set.
  // The mark itself changes no index: deleted records keep their entries.
  if (s.ok()) s = Commit();
  if (!s.ok()) return s;
  return table_->SetDeleted(true);
}

// Marks a record by number without a Commit and without touching the area's end flags or index
// position.
Status WorkArea::DeleteAt(uint32_t recno, bool* was_marked) {
  Status s = NeedWritable();
  if (!s.ok()) return s;
  return table_->MarkDeletedAt(recno, was_marked);
}

Status WorkArea::Recall() {
  Status s = NeedWritable();
  if (s.ok()) s = Commit();
  if (!s.ok()) return s;
  return table_->SetDeleted(false);
}

Status WorkArea::Zap() {
  Status s = NeedExclusive("ZAP");
  if (s.ok()) s = Commit();
  if (!s.ok()) return s;
  // Sized while the table still has its records; all zeros tell Renumber that every record is
  // gone.
  std::vector<uint32_t> gone(table_->RecordCount(), 0);
  s = table_->Zap();
  if (!s.ok()) return s;
  for (auto& ix : indexes_) {
    // Each index is renumbered even when an earlier one failed, because all of them refer to
    // records that no longer exist. The first failure is the one returned.
    Status r = ix->Renumber(owner_->env().host, gone);
    if (s.ok()) s = r;
  }
  Status t = GoTop();
  return s.ok() ? t : s;
}

Status WorkArea::Pack() {
  Status s = NeedExclusive("PACK");
  if (s.ok()) s = Commit();
  if (!s.ok()) return s;
  // The open indexes keep their order: each record's new number is known
  // from the deletion marks before the pack.
  std::vector<uint32_t> renumber;
  if (!indexes_.empty()) {
    s = table_->WriteRecord();
    if (!s.ok()) return s;
    renumber.assign(table_->RecordCount(), 0);
    uint32_t kept = 0;
    for (uint32_t n = 1; n <= table_->RecordCount(); ++n) {
      s = table_->Go(n);
      if (!s.ok()) return s;
      // Survivors are numbered in their old order: with records 2 and 4 of 5 deleted, renumber is
      // {1, 0, 2, 0, 3}. Exclusive use keeps other users from changing marks between this pass and
      // the pack.
      if (!table_->Deleted()) renumber[n - 1] = ++kept;
    }
  }
  s = table_->Pack();
  // The indexes are changed only after the table's pack has succeeded; until then their old record
  // numbers still hold.
  if (!s.ok()) return s;
  for (auto& ix : indexes_) {
    Status r = ix->Renumber(owner_->env().host, renumber);
    if (s.ok()) s = r;
  }
  Status t = GoTop();
  return s.ok() ? t : s;
}

Status WorkArea::Flush() {
  if (!table_) return NoTable();
  Status s = Commit();
  if (s.ok()) s = table_->Flush();
  // Tried even when the table failed to flush, so changed indexes are not held back by it; the
  // table's error takes precedence.
  Status i = SaveIndexes();
  return s.ok() ? i : s;
}

// Does nothing for an unchanged record, so every move can call it cheaply. The record is written
// before its keys are renewed, so a refused write leaves the indexes as they were.
Status WorkArea::Commit() {
  if (!table_ || !table_->dirty()) return Status::Ok();
  uint32_t recno = table_->RecNo();
  Status s = table_->WriteRecord();
  if (!s.ok()) return s;
  return Reindex(recno);
}

// Key functions read the table's current record, so recno must be the record the table stands on.
Status WorkArea::Reindex(uint32_t recno) {
  std::string key;
  for (size_t i = 0; i < indexes_.size(); ++i) {
    // An index opened without a key function cannot follow edits and is passed over.
    if (!key_fns_[i]) continue;
    Status s = key_fns_[i](&key);
    if (!s.ok()) return s;
    indexes_[i]->Put(recno, key);
  }
  if (const IndexFile* ix = controlling()) {
    // A new key may have moved the entry, so the position is looked up again. If an edit sends the
    // first entry to the end of the order, a Skip(1) afterwards reaches the end of the area rather
    // than the old second entry.
    size_t pos = ix->PositionOf(recno);
    index_pos_ = pos == IndexFile::kNotFound ? ix->size() : pos;
  }
  return Status::Ok();
}

Status WorkArea::SaveIndexes() {
  Status first;
  for (auto& ix : indexes_) {
    // Indexes that have not changed cost no write. One that fails to save stays dirty, so the next
    // flush or close tries it again, and the others are still saved.
    if (!ix->dirty()) continue;
    Status s = ix->Save(owner_->env().host);
    if (s.ok()) {
      ix->set_clean();
    } else if (first.ok()) {
      first = s;
    }
  }
  return first;
}

Status WorkArea::CopyStructureExtended(const std::string& path, bool overwrite) const {
  if (!table_) return NoTable();
  std::vector<DbfFieldSpec> spec = {{"FIELD_NAME", 'C', 10, 0},
                                    {"FIELD_TYPE", 'C', 1, 0},
                                    {"FIELD_LEN", 'N', 3, 0},
                                    {"FIELD_DEC", 'N', 3, 0}};
  std::unique_ptr<DbfTable> out;
  Status s = DbfTable::Create(owner_->env(), path, spec, overwrite, &out);
  if (!s.ok()) return s;
  for (const DbfField& f : table_->fields()) {
    s = out->AppendBlank();
    int length = f.length, decimals = f.decimals;
    // A text field wider than 999 does not fit three digits: the width is
    // listed as its low byte, and the decimals as its high byte, the way
    // the table itself stores a text field wider than 254.
    if (f.type == 'C' && length > 999) {
      // A width of 1000 is listed as length 232 and decimals 3, since 3 * 256 + 232 = 1000.
      decimals = length >> 8;
      length &= 0xFF;
    }
    if (s.ok()) s = out->PutField(0, Value::Text(f.name));
    if (s.ok()) s = out->PutField(1, Value::Text(std::string(1, f.type)));
    if (s.ok()) s = out->PutField(2, Value::Number(length));
    if (s.ok()) s = out->PutField(3, Value::Number(decimals));
    if (!s.ok()) break;
  }
  // Closed before the removal below and whatever happened above; a close that fails spoils the
  // copy as a failed write does.
  Status c = out->Close();
  if (!s.ok() || !c.ok())
    IgnoreError(owner_->env().host->Unlink(path),
                "the failure that spoilt the copy is the one to report");
  return s.ok() ? c : s;
}

Status WorkArea::AppendFrom(const std::string& path) {
  Status s = NeedWritable();
  if (!s.ok()) return s;
  std::unique_ptr<DbfTable> src;
  DbfOpenOptions opt;
  opt.access = DbfAccess::kReadOnly;
  s = DbfTable::Open(owner_->env(), path, opt, &src);
  if (!s.ok()) return s;
  // A shared lock is enough for reading and keeps the source from being appended while another
  // user has it exclusively. A refusal shows in the network error flag, as for a failed open.
  s = src->LockOpen(HostLock::kShared);
  if (!s.ok()) {
    if (s.code() == StatusCode::kLocked) owner_->SetNetErr(true);
    return s;
  }
  // Pairs of (source field, target field) matched by name, where the types
  // agree (a memo and a text field exchange text).
  auto family = [](char t) { return t == 'M' ? 'C' : t; };
  // Worked out once, so the loop over records does no name lookups. Source fields without a
  // partner are ignored, and target fields without one stay blank.
  std::vector<std::pair<int, int>> pairs;
  for (int i = 0; i < src->FieldCount(); ++i) {
    int j = table_->FieldIndex(src->field(i).name);
    if (j >= 0 && family(src->field(i).type) == family(table_->field(j).type))
      pairs.emplace_back(i, j);
  }
  Value v;
  for (uint32_t n = 1; n <= src->RecordCount(); ++n) {
    s = src->Go(n);
    if (!s.ok()) return s;
    // Puts the target on a new blank record for the writes below to fill. A failure part way
    // leaves the records appended so far in the table.
    s = AppendBlank();
    if (!s.ok()) return s;
    for (const auto& [i, j] : pairs) {
      src->ReadField(i, &v);
      s = table_->PutField(j, v);
      if (!s.ok()) return s;
    }
    if (src->Deleted()) {
      s = table_->SetDeleted(true);
    } else {
      s = table_->WriteRecord();
    }
    if (!s.ok()) return s;
  }
  return src->Close();
}

bool WorkArea::LockRecord(uint32_t recno) {
  if (!table_) return false;
  owner_->SetNetErr(false);
  // Record number 0 stands for the current record.
  if (recno == 0) recno = table_->RecNo();
  // With the table not opened shared there is nobody to lock out, so the lock is only noted for
  // IsRecordLocked and the host is not asked.
  if (!shared_) {
    locks_.insert(recno);
    return true;
  }
  if (file_locked_ || locks_.count(recno)) return true;
  // As RLOCK() does, a new record lock replaces the area's earlier ones.
  Unlock();
  // The earlier locks are already released at this point, so a refusal leaves the area holding
  // none.
  Status s = table_->LockRecord(recno);
  if (!s.ok()) {
    // The network error flag tells a lock held by someone else from other failures; the return
    // value is false for both.
    owner_->SetNetErr(s.code() == StatusCode::kLocked);
    return false;
  }
  locks_.insert(recno);
  return true;
}

bool WorkArea::LockFile() {
  if (!table_) return false;
  owner_->SetNetErr(false);
  if (!shared_) {
    file_locked_ = true;
    return true;
  }
  if (file_locked_) return true;
  // Record locks held so far stay noted until this succeeds, so a refusal does not lose them.
  Status s = table_->LockAllRecords();
  if (!s.ok()) {
    owner_->SetNetErr(s.code() == StatusCode::kLocked);
    return false;
  }
  // The file lock covers every record, so the single ones need no noting; Unlock then releases
  // with one call.
  locks_.clear();
  file_locked_ = true;
  return true;
}

void WorkArea::Unlock() {
  if (!table_) return;
  // Only a shared table has locks at the host. In the other case clearing the notes below is all
  // there is to do.
  if (shared_) {
    if (file_locked_) {
      IgnoreError(table_->UnlockAllRecords(),
                  "a lock the host keeps ends with the table's close at the latest");
    } else {
      for (uint32_t r : locks_)
        IgnoreError(table_->UnlockRecord(r),
                    "a lock the host keeps ends with the table's close at the latest");
    }
  }
  locks_.clear();
  file_locked_ = false;
}

bool WorkArea::IsRecordLocked(uint32_t recno) const {
  if (!table_) return false;
  // Answers for this area's own locks only; a record locked by another user reads as not locked.
  return file_locked_ || locks_.count(recno) > 0;
}

Status WorkArea::IndexOn(const std::string& path, std::string_view key_expression, int key_length,
                         const IndexKeyFn& key_fn) {
  if (!table_) return NoTable();
  // The build reads records through the table and moves it, so a waiting edit has to be written
  // first.
  Status s = Commit();
  if (!s.ok()) return s;
  std::unique_ptr<IndexFile> ix;
  // Built before the old indexes are closed, so a failed build leaves them open with their order,
  // and only the record position is lost.
  s = IndexFile::Build(owner_->env().host, table_.get(), path, key_expression, key_length, key_fn,
                       &ix);
  if (!s.ok()) {
    IgnoreError(GoTop(), "the build's failure is the one to report");
    return s;
  }
  // Closing resets the order to 0, so the new index is added afterwards and becomes order 1. If an
  // old index fails to save, that error is returned, but the new index is open all the same.
  s = CloseIndexes();
  indexes_.push_back(std::move(ix));
  key_fns_.push_back(key_fn);
  order_ = 1;
  Status t = GoTop();
  return s.ok() ? t : s;
}

Status WorkArea::OpenIndex(const std::string& path, IndexKeyFn key_fn) {
  if (!table_) return NoTable();
  // Comes before the new index joins the list, so a waiting edit is indexed for those already
  // open.
  if (Status c = Commit(); !c.ok()) return c;
  if (static_cast<int>(indexes_.size()) >= kMaxIndexes) {
    return Status::Error(StatusCode::kInvalid, "Too many indexes open in one work area");
  }
  std::unique_ptr<IndexFile> ix;
  Status s = IndexFile::Open(owner_->env().host, path, &ix);
  if (!s.ok()) return s;
  indexes_.push_back(std::move(ix));
  key_fns_.push_back(std::move(key_fn));
  // The first index opened takes control; later ones join without changing the order. SetOrder
  // then finds the current record's place in the controlling index.
  if (order_ == 0) order_ = 1;
  return SetOrder(order_);
}

Status WorkArea::CloseIndexes() {
  // Has to run while the key functions are still there, or the last edit would not reach the
  // indexes. They are then saved and dropped, even when one of the two steps failed.
  Status s = Commit();
  Status i = SaveIndexes();
  indexes_.clear();
  key_fns_.clear();
  order_ = 0;
  return s.ok() ? i : s;
}

Status WorkArea::SetOrder(int n) {
  // Orders count from 1 in the sequence the indexes were opened; 0 is allowed and selects none of
  // them.
  if (n < 0 || n > static_cast<int>(indexes_.size())) {
    return Status::Error(StatusCode::kInvalid, "No such index order");
  }
  if (Status c = Commit(); !c.ok()) return c;
  order_ = n;
  if (const IndexFile* ix = controlling()) {
    size_t pos =
        table_ && !table_->AtPhantom() ? ix->PositionOf(table_->RecNo()) : IndexFile::kNotFound;
    // The record stays the same and only its place in the new order is looked up. At the end of
    // the table, or when the index lacks the record, the position is one past the last entry.
    index_pos_ = pos == IndexFile::kNotFound ? ix->size() : pos;
  }
  return Status::Ok();
}

bool WorkArea::Seek(std::string_view key) {
  found_ = false;
  const IndexFile* ix = controlling();
  // Commit may move entries within this index, so it has to come before the search.
  if (!table_ || !ix || !Commit().ok()) return false;
  bof_ = eof_ = false;
  size_t pos = ix->LowerBound(key);
  // LowerBound gives the first entry not below the key, which need not match, so the leading bytes
  // are compared: "SMI" finds the first key starting with SMI. A search key longer than the
  // index's key length never matches.
  if (pos < ix->size() && ix->KeyAt(pos).substr(0, key.size()) == key) {
    found_ = LoadAt(pos).ok();
  } else {
    IgnoreError(GoPhantom(), "a key not found leaves the area at the end; FOUND() says so");
  }
  return found_;
}

// --- WorkAreas -----------------------------------------------------------------

WorkAreas::WorkAreas(const DbEnv& env) : env_(env) {
  // Area numbers run from 1 while the array counts from 0, so area n sits in slot n - 1.
  for (int i = 0; i < kAreaCount; ++i)
    areas_[static_cast<size_t>(i)].reset(new WorkArea(this, i + 1));
}

WorkAreas::~WorkAreas() {
  IgnoreError(CloseAll(), "a work area set that goes has nobody left to tell of a close refused");
}

// Has no effect where a network is found; the return value is the setting in force, not whether
// the call changed it.
bool WorkAreas::SetStandalone(bool on) {
  if (!NetworkFound()) standalone_ = on;
  return standalone_;
}

bool WorkAreas::Select(int n) {
  // Area 0 asks for the lowest free one. With all in use FreeArea returns 0, which the range check
  // refuses, and the selection stays as it was.
  if (n == 0) n = FreeArea();
  if (n < 1 || n > kAreaCount) return false;
  current_ = n;
  return true;
}

bool WorkAreas::Select(std::string_view alias) {
  WorkArea* a = AreaOf(alias);
  if (!a) return false;
  current_ = a->number();
  return true;
}

WorkArea* WorkAreas::Area(int n) {
  if (n < 1 || n > kAreaCount) return nullptr;
  return areas_[static_cast<size_t>(n - 1)].get();
}

WorkArea* WorkAreas::AreaOf(std::string_view alias) {
  // Aliases are stored in upper case and trimmed, so treating the argument the same way makes the
  // plain comparison below ignore case.
  std::string a = UpperTrim(alias);
  if (a.empty()) return nullptr;
  for (auto& area : areas_) {
    if (area->used() && area->alias() == a) return area.get();
  }
  return nullptr;
}

int WorkAreas::FreeArea() const {
  for (int i = 0; i < kAreaCount; ++i) {
    if (!areas_[static_cast<size_t>(i)]->used()) return i + 1;
  }
  return 0;
}

Status WorkAreas::Use(const std::string& path, std::string_view alias, UseMode mode) {
  // The result is kept as well as returned, so it can be asked for after the call.
  last_open_ = OpenTable(path, alias, mode);
  return last_open_;
}

Status WorkAreas::OpenTable(const std::string& path, std::string_view alias, UseMode mode) {
  net_err_ = false;
  WorkArea& area = Current();
  // The current area is closed before anything about the new table is checked, so a failed open
  // leaves the area empty.
  Status s = CloseArea();
  if (!s.ok()) return s;
  std::string name = UpperTrim(alias);
  if (name.empty()) name = StemOf(path);
  if (WorkArea* other = AreaOf(name); other && other != &area) {
    return Status::Error(StatusCode::kInvalid, "Alias name already in use: " + name);
  }
  bool read_only = mode == UseMode::kReadOnly;
  bool shared = false;
  if (!read_only && (standalone_ || NetworkFound())) {
    // Sharing is considered only with a network or in standalone mode. There the default mode
    // shares unless exclusive use is the default; otherwise any writable open is exclusive.
    shared = mode == UseMode::kShared || (mode == UseMode::kDefault && !exclusive_default_);
  }
  DbfOpenOptions opt;
  opt.access = read_only ? DbfAccess::kReadOnly : DbfAccess::kReadWrite;
  // A read-only open may sit beside a shared writer, so it reads from the
  // file every time as a shared one does.
  opt.shared = shared || read_only;
  std::unique_ptr<DbfTable> table;
  s = DbfTable::Open(env_, path, opt, &table);
  if (!s.ok()) return s;
  // A read-only open cannot hold a write lock on a read-only descriptor; it
  // takes the shared lock, which still keeps out every exclusive user.
  s = table->LockOpen(shared || read_only ? HostLock::kShared : HostLock::kExclusive);
  if (!s.ok()) {
    if (s.code() == StatusCode::kLocked) net_err_ = true;
    return s;
  }
  // The area takes the table only once it is open and locked. After an earlier failure the local
  // pointer discards it, and the area stays unused.
  area.table_ = std::move(table);
  area.alias_ = name;
  area.path_ = path;
  area.shared_ = shared;
  return area.GoTop();
}

Status WorkAreas::CloseArea() {
  WorkArea& area = Current();
  if (!area.used()) return Status::Ok();
  // The order matters: the indexes close first, as that commits the last edit and needs the open
  // table; then locks are released, the table is closed and the area is emptied. The area becomes
  // free even if a step fails, and the first failure is returned.
  Status s = area.CloseIndexes();
  area.Unlock();
  Status c = area.table_->Close();
  area.Reset();
  return s.ok() ? c : s;
}

Status WorkAreas::CloseAll() {
  Status first;
  int keep = current_;
  for (int i = 1; i <= kAreaCount; ++i) {
    if (!areas_[static_cast<size_t>(i - 1)]->used()) continue;
    // CloseArea works on the current area, so the selection moves along and is restored at the
    // end. A failure in one area does not keep the others open.
    current_ = i;
    Status s = CloseArea();
    if (first.ok() && !s.ok()) first = s;
  }
  current_ = keep;
  return first;
}

Status WorkAreas::FlushAll() {
  Status first;
  for (auto& area : areas_) {
    if (!area->used()) continue;
    // Every area in use is flushed even after one has failed; the first error is returned.
    Status s = area->Flush();
    if (first.ok() && !s.ok()) first = s;
  }
  return first;
}

// Reads from another area without selecting it; an unknown alias gives an empty Value, just as an
// unknown field does.
Value WorkAreas::GetAliasField(std::string_view alias, std::string_view field) {
  WorkArea* a = AreaOf(alias);
  return a ? a->GetField(field) : Value();
}

}  // namespace twin
