// Work areas: the run time's numbered slots (1 to 250) that each hold one
// open table under an alias, with a current record, end-of-file and
// beginning-of-file flags, record locks and an optional controlling index.
//
// Paths here are host paths. Sharing uses real operating-system locks
// through the host: an exclusive open takes an exclusive lock on the table's
// in-use byte, a shared open a shared lock on it, so a second opener (in
// this process or another) is refused and NETERR becomes true.
//
// Layer state: no network is ever found on this host. Unless the stand-alone
// mode is on, every open is exclusive whatever the request says; with it on,
// "shared" and "exclusive" are honoured and a request with neither follows
// the default set by SetExclusiveDefault (SETEXCLU).
#ifndef TWIN_PLATFORM_DB_WORKAREA_H_
#define TWIN_PLATFORM_DB_WORKAREA_H_

#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/status.h"
#include "platform/core/value.h"
#include "platform/db/dbf.h"
#include "platform/db/index.h"

namespace twin {

// How an open asks to share the table.
enum class UseMode {
  kDefault,    // neither keyword: follows SetExclusiveDefault
  kExclusive,  // for this program alone
  kShared,     // others may open it too
  kReadOnly,   // for reading only
};

class WorkAreas;

// One work area. Every operation on an area without an open table is
// harmless: navigation does nothing, RecNo() is 0, Eof() and Bof() are
// true, fields read as undefined and changes are refused.
class WorkArea {
 public:
  WorkArea(const WorkArea&) = delete;
  WorkArea& operator=(const WorkArea&) = delete;

  int number() const { return number_; }
  bool used() const { return table_ != nullptr; }
  // Upper case; empty when the area is unused.
  const std::string& alias() const { return alias_; }
  // The host path the table was opened with.
  const std::string& path() const { return path_; }
  // Whether the open ended up shared (false for exclusive and read-only).
  bool shared() const { return shared_; }
  bool read_only() const { return table_ && table_->read_only(); }
  DbfTable* table() { return table_.get(); }
  const DbfTable* table() const { return table_.get(); }

  // --- Navigation (in index order when an index controls the area) --------
  Status GoTop();
  Status GoBottom();
  // GOTO n: record n in physical terms; out of range gives EOF.
  Status GoTo(uint32_t recno);
  // SKIP n; Skip(0) reads the current record again from the file.
  Status Skip(int64_t n = 1);
  uint32_t RecNo() const;
  // LASTREC(): records in the table, deleted ones included.
  uint32_t LastRec() const;
  bool Eof() const { return eof_; }
  bool Bof() const { return bof_; }
  bool Deleted() const;

  // --- Fields (numbers from 1, as FIELDNAME() counts) ----------------------
  int FieldCount() const;
  // Upper case; empty when there is no such field.
  std::string FieldName(int n) const;
  // 1-based position of the named field (letter case ignored), 0 when none.
  int FieldPos(std::string_view name) const;
  Value GetField(int n) const;
  Value GetField(std::string_view name) const;
  // Field n into *out, reusing its text buffer (no allocation in a scan that
  // keeps one Value per field). Undefined when there is no such field.
  void ReadField(int n, Value* out) const;
  Status PutField(int n, const Value& v);
  Status PutField(std::string_view name, const Value& v);
  // Puts each named value in turn, all of them whatever fails; the first
  // failure is returned.
  Status PutFields(std::initializer_list<std::pair<std::string_view, Value>> values);
  // Raw bytes of the current record, deletion mark included (N_RECCON);
  // empty at EOF or when unused.
  std::string_view RecordBytes() const;
  // Replaces the current record with a raw image of the same length (from
  // RecordBytes() of a record of a table with the same structure).
  Status PutRecordBytes(std::string_view raw);
  // The current record holds changes not yet written (N_HOT).
  bool Hot() const;

  // --- Changes -------------------------------------------------------------
  Status AppendBlank();
  Status Delete();
  // Puts the deletion mark on record recno, leaving the record pointer
  // where it stands (DbfTable::MarkDeletedAt).
  Status DeleteAt(uint32_t recno, bool* was_marked = nullptr);
  Status Recall();
  Status Zap();   // needs exclusive use
  Status Pack();  // needs exclusive use
  // Writes a changed current record and brings the indexes up to date;
  // Flush does the same and then has the table's files synced.
  Status Commit();
  Status Flush();

  // COPY STRUCTURE EXTENDED TO path: a new table with FIELD_NAME C10,
  // FIELD_TYPE C1, FIELD_LEN N3, FIELD_DEC N3 and one record per field
  // (an F field is listed as N). An existing file is replaced only when
  // overwrite is true. A copy that cannot be written whole is removed.
  Status CopyStructureExtended(const std::string& path, bool overwrite = true) const;
  // APPEND FROM path: every record of that table (deleted ones too: the
  // deletion mark is not a filter here) appended here, fields matched by
  // name; values are converted where the types differ by the expression
  // language's rules (text into text, numbers into numbers, and so on);
  // others stay blank.
  Status AppendFrom(const std::string& path);

  // --- Locks ---------------------------------------------------------------
  // RLOCK of a record (the current one when recno is 0). Always granted on
  // an exclusive or read-only open. A refusal sets NETERR.
  bool LockRecord(uint32_t recno = 0);
  // FLOCK: every record.
  bool LockFile();
  // UNLOCK: every lock this area holds on records.
  void Unlock();
  bool IsRecordLocked(uint32_t recno) const;

  // --- Indexes -------------------------------------------------------------
  // Indexes are kept up to date when records change or are appended, as
  // long as the area knows their key function: the one given to IndexOn,
  // or to OpenIndex. An index opened without one keeps the order it was
  // built with; records appended meanwhile are not in it.
  //
  // INDEX ON: builds the index file, closes the other indexes of the area,
  // makes the new one the controlling order and goes to the top.
  Status IndexOn(const std::string& path, std::string_view key_expression, int key_length,
                 const IndexKeyFn& key_fn);
  // SET INDEX TO ... ADDITIVE: opens one more index; the first one opened
  // controls the order. Up to 15.
  Status OpenIndex(const std::string& path, IndexKeyFn key_fn = {});
  // Closes every index, writing those that changed.
  Status CloseIndexes();
  int IndexCount() const { return static_cast<int>(indexes_.size()); }
  const IndexFile* Index(int i) const { return indexes_[static_cast<size_t>(i)].get(); }
  // SET ORDER TO n (1-based; 0 = physical order).
  Status SetOrder(int n);
  int Order() const { return order_; }
  // SEEK: positions on the first key at least key in the controlling index;
  // returns FOUND() (the key matched over its length).
  bool Seek(std::string_view key);
  bool Found() const { return found_; }
  // Puts back a remembered FOUND() (after the indexes were opened again).
  void SetFound(bool found) { found_ = found; }

 private:
  friend class WorkAreas;
  WorkArea(WorkAreas* owner, int number) : owner_(owner), number_(number) {}
  void Reset();
  const IndexFile* controlling() const {
    return order_ > 0 ? indexes_[static_cast<size_t>(order_ - 1)].get() : nullptr;
  }
  Status GoPhantom();
  // Every move first writes a changed record and, on a shared table, reads
  // the record count again.
  Status BeforeMove();
  Status Reindex(uint32_t recno);
  Status SaveIndexes();
  Status LoadAt(size_t pos);  // index position
  Status NeedWritable() const;
  Status NeedExclusive(const char* what) const;

  WorkAreas* owner_;
  int number_;
  std::unique_ptr<DbfTable> table_;
  std::string alias_;
  std::string path_;
  bool shared_ = false;
  bool eof_ = true;
  bool bof_ = true;
  bool found_ = false;
  size_t index_pos_ = 0;  // position in the controlling index of the current record
  std::vector<std::unique_ptr<IndexFile>> indexes_;
  std::vector<IndexKeyFn> key_fns_;  // one per index; empty when not known
  int order_ = 0;
  std::set<uint32_t> locks_;
  bool file_locked_ = false;
};

class WorkAreas {
 public:
  static constexpr int kAreaCount = 250;

  explicit WorkAreas(const DbEnv& env);
  ~WorkAreas();
  WorkAreas(const WorkAreas&) = delete;
  WorkAreas& operator=(const WorkAreas&) = delete;

  const DbEnv& env() const { return env_; }

  // --- Layer state ---------------------------------------------------------
  // Never on this host.
  bool NetworkFound() const { return false; }
  // N_DEBUG: switches the stand-alone mode; it can be switched on only when
  // no network was found. Returns whether the mode is on.
  bool SetStandalone(bool on);
  bool standalone() const { return standalone_; }
  // SETEXCLU: whether a request with neither keyword opens exclusive.
  void SetExclusiveDefault(bool exclusive) { exclusive_default_ = exclusive; }
  bool exclusive_default() const { return exclusive_default_; }
  // NETERR(): true when the last open, lock or append was refused because
  // another user holds the file or record.
  bool NetErr() const { return net_err_; }
  void SetNetErr(bool v) { net_err_ = v; }
  // Why the last USE failed (its message begins with the host path), or ok.
  const Status& last_open() const { return last_open_; }

  // --- Areas ---------------------------------------------------------------
  // SELECT n; 0 selects the lowest unused area. False when n is out of range.
  bool Select(int n);
  // SELECT alias (letter case ignored). False when no area has that alias.
  bool Select(std::string_view alias);
  int current_number() const { return current_; }
  WorkArea& Current() { return *areas_[static_cast<size_t>(current_ - 1)]; }
  const WorkArea& Current() const { return *areas_[static_cast<size_t>(current_ - 1)]; }
  // Area n (1..250), or nullptr.
  WorkArea* Area(int n);
  // The area with that alias, or nullptr.
  WorkArea* AreaOf(std::string_view alias);
  // Runs f(area) with the area of that alias current, then selects back
  // the area that was; does nothing when no open area has that alias.
  template <typename F>
  void InArea(std::string_view alias, F&& f) {
    WorkArea* a = AreaOf(alias);
    if (a == nullptr || !a->used()) return;
    const int before = current_;
    Select(a->number());
    f(*a);
    Select(before);
  }
  // Lowest unused area number, 0 when all are in use.
  int FreeArea() const;

  // USE path ALIAS alias in the current area: closes what is open there,
  // then opens the table in the mode the layer state allows. An empty alias
  // takes the file's name without extension. Refused when another area
  // already uses the alias. A refusal because another user holds the file
  // sets NETERR. On failure the area is left unused.
  Status Use(const std::string& path, std::string_view alias, UseMode mode);
  // USE with nothing: closes the current area.
  Status CloseArea();
  // CLOSE DATABASES: every area; the first failure is returned.
  Status CloseAll();
  // Flushes every open table.
  Status FlushAll();

  // alias->field: the value of the named field of the area with that alias
  // (undefined when either does not exist).
  Value GetAliasField(std::string_view alias, std::string_view field);

 private:
  Status OpenTable(const std::string& path, std::string_view alias, UseMode mode);

  DbEnv env_;
  std::array<std::unique_ptr<WorkArea>, kAreaCount> areas_;
  int current_ = 1;
  bool standalone_ = false;
  bool exclusive_default_ = true;
  bool net_err_ = false;
  Status last_open_;
};

}  // namespace twin

#endif  // TWIN_PLATFORM_DB_WORKAREA_H_
