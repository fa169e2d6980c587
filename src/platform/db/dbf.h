// A dBase III table (.DBF) and its memo file (.DBT), read and written in the
// standard layout so that other dBase tools read what we write.
//
// Layout: a 32-byte header (version byte 0x03, or 0x83 when a memo file
// belongs to the table; last-update date as year-1900, month, day; record
// count; header length; record length), 32-byte field descriptors ended by
// 0x0D, then fixed-length records, each starting with the deletion mark
// (' ' or '*'), then 0x1A at the end of the file.
//
// Field types: C text, N number, F float (treated as N everywhere: the field
// reports type 'N' and keeps 'F' only in stored_type), D date "YYYYMMDD",
// L logical, M memo (ten characters holding a block number of the memo
// file). A text field wider than 254 keeps the high byte of its length in the
// decimals byte; such fields are read and can be created that way.
//
// A DbfTable holds one current record in a buffer. Reads of a table opened
// for exclusive or read-only use go through a read-ahead block; a table
// opened shared reads every record from the file, since another program may
// change it. A table opened for reading is never written.
#ifndef TWIN_PLATFORM_DB_DBF_H_
#define TWIN_PLATFORM_DB_DBF_H_

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/clock.h"
#include "platform/core/host.h"
#include "platform/core/status.h"
#include "platform/core/value.h"

namespace twin {

// Whether a table's first byte is the version byte of a table of the dBase
// family: dBase III (0x03, 0x83) or one of the others this layer names when
// it refuses one.
bool IsDbaseVersionByte(uint8_t version);
// True when the file at a host path holds a dBase table, as its header
// tells (a version byte of the family, a valid update date or none, a header
// and record length that fit the file): a file written for the user (the
// pairs file, the printer file) that is really a table is not touched.
bool HoldsDbaseTable(Host& host, const std::string& path);
// True when the file at a host path is the memo file of a table beside it
// (a .DBT whose .DBF holds a dBase table): it holds that table's memo
// texts, and output written over it or onto it would destroy them.
bool HoldsDbaseMemo(Host& host, const std::string& path);

// What a table needs of the outside world: the host for files and locks and
// the clock for the last-update date in the header. Neither is owned.
struct DbEnv {
  Host* host = nullptr;
  Clock* clock = nullptr;
};

// A field as the table describes it.
struct DbfField {
  std::string name;        // as stored (the format keeps names upper case), at most 10 characters
  char type = 'C';         // 'C', 'N', 'D', 'L', 'M'; 'F' is reported as 'N'; others as stored
  char stored_type = 'C';  // the type byte in the file
  int length = 0;          // width in bytes
  int decimals = 0;        // 0 for every type but N and F
  int offset = 0;          // byte offset in the record; byte 0 is the deletion mark
};

// A field to create: name (up to 10 characters, stored in upper case), type
// ('C', 'N', 'F', 'D', 'L', 'M'), length and decimals. D, L and M fields get
// their fixed lengths (8, 1, 10) whatever length says.
struct DbfFieldSpec {
  std::string name;
  char type = 'C';
  int length = 0;
  int decimals = 0;
};

enum class DbfAccess { kReadOnly, kReadWrite };

struct DbfOpenOptions {
  DbfAccess access = DbfAccess::kReadWrite;
  // Another program may change the file while it is open: no read-ahead,
  // the record count is read again from the header by Refresh().
  bool shared = false;
};

// Byte ranges used for locks. They lie far beyond any table's size, so a
// lock never stops another program from reading the bytes themselves.
inline constexpr int64_t kDbfOpenLockOffset = int64_t{1} << 40;  // one byte: the table is in use
inline constexpr int64_t kDbfAppendLockOffset =
    kDbfOpenLockOffset + 1;  // one byte: header during an append
inline constexpr int64_t kDbfRecordLockBase = kDbfOpenLockOffset + 16;  // + record number
inline constexpr int64_t kDbfRecordLockSpan = int64_t{1} << 32;  // every possible record number

class DbfTable {
 public:
  // Opens an existing table. Refuses (never crashes on) a file that is not a
  // dBase III table, a header or field list that runs past the file, or a
  // record layout that does not fit the record length. A header count larger
  // than the records really in the file is read as the records there.
  static Status Open(const DbEnv& env, const std::string& path, const DbfOpenOptions& options,
                     std::unique_ptr<DbfTable>* out);
  // Creates a new, empty table (and an empty memo file beside it when a memo
  // field is listed), open for reading and writing and holding the
  // exclusive in-use lock. An existing file is replaced only when overwrite
  // is true, and never while another user has it open (StatusCode::kLocked).
  static Status Create(const DbEnv& env, const std::string& path,
                       const std::vector<DbfFieldSpec>& fields, bool overwrite,
                       std::unique_ptr<DbfTable>* out);

  ~DbfTable();  // writes a changed record and closes the files
  DbfTable(const DbfTable&) = delete;
  DbfTable& operator=(const DbfTable&) = delete;

  // --- Structure -----------------------------------------------------------
  const std::string& path() const { return path_; }
  bool read_only() const { return access_ == DbfAccess::kReadOnly; }
  bool shared() const { return shared_; }
  uint8_t version() const { return version_; }
  // The language-driver byte of the header (byte 29): which code page the
  // table's text is written in (platform/core/codepage.h); 0 when none is
  // named.
  uint8_t language_driver() const { return language_driver_; }
  int header_length() const { return header_length_; }
  int record_length() const { return record_length_; }
  int FieldCount() const { return static_cast<int>(fields_.size()); }
  // 0-based.
  const DbfField& field(int i) const { return fields_[static_cast<size_t>(i)]; }
  const std::vector<DbfField>& fields() const { return fields_; }
  // 0-based index of the field with that name (letter case ignored, trailing
  // blanks ignored), or -1.
  int FieldIndex(std::string_view name) const;
  // Last-update date from the header (day number; 0 when not a valid date).
  int32_t LastUpdate() const;

  // The table has memo fields but its memo file could not be opened: memos
  // read as empty and cannot be written. warning() says which file.
  bool memo_missing() const { return memo_missing_; }
  const std::string& warning() const { return warning_; }

  // --- Records -------------------------------------------------------------
  // Records in the table (deleted ones included).
  uint32_t RecordCount() const { return count_; }
  // For a shared table: reads the record count again from the header.
  Status Refresh();
  // Makes record recno (1-based) current, writing a changed current record
  // first. A recno outside 1..RecordCount() loads the blank record that
  // stands past the end (RecNo() is then RecordCount() + 1) and returns ok.
  Status Go(uint32_t recno);
  // The current record number (0 before the first Go).
  uint32_t RecNo() const { return recno_; }
  // True while the current record is the blank record past the end.
  bool AtPhantom() const { return recno_ == 0 || recno_ > count_; }

  // Raw bytes of the current record, deletion mark first: a view into the
  // record buffer, valid until the next call that moves or changes it.
  std::string_view RecordBytes() const {
    return std::string_view(buffer_.data(), static_cast<size_t>(record_length_));
  }
  std::string_view FieldBytes(int i) const {
    const DbfField& f = field(i);
    return std::string_view(buffer_.data() + f.offset, static_cast<size_t>(f.length));
  }
  bool Deleted() const { return buffer_[0] == '*'; }

  // The value of field i of the current record: C as stored (blank-padded),
  // N/F as a number with the field's width and decimals (blank = 0), D as a
  // day number (anything but a valid date = empty), L true for T/t/Y/y, M the
  // memo text. ReadField reuses out's text buffer, so a loop that keeps one
  // Value per field does not allocate.
  Value GetField(int i) const;
  void ReadField(int i, Value* out) const;
  // The same for field i of a record given by its raw bytes (deletion mark
  // first, record_length() bytes), as ReadRecordsAt gives them.
  void ReadFieldOf(std::string_view record, int i, Value* out) const;
  // The same for field i given by its own bytes (field(i).length of them).
  void DecodeField(int i, std::string_view raw, Value* out) const;

  // Copies the raw bytes of records first to first + count - 1 into dst
  // (count * record_length() bytes) straight from the file: the current
  // record, the read-ahead block and the table's state are left alone, so
  // that readers of disjoint ranges may run at the same time. A record past
  // the end of the file is an error.
  Status ReadRecordsAt(uint32_t first, uint32_t count, char* dst) const;
  // Stores v in field i of the current record buffer; the record is written
  // when the table moves, flushes or closes. Texts are blank-padded or cut;
  // numbers right-aligned with the field's decimals, all '*' when they do not
  // fit; a value of the wrong type is refused.
  Status PutField(int i, const Value& v);
  // Replaces the whole current record with raw (deletion mark included),
  // which must be record_length() bytes, as another record's RecordBytes()
  // are. Memo pointers are copied as they stand, so both records then share
  // the memo text (memo blocks are never rewritten in place).
  Status PutRecordBytes(std::string_view raw);
  // Writes the current record now if it was changed.
  Status WriteRecord();
  // True when the current record holds changes not yet written.
  bool dirty() const { return dirty_; }

  // Appends a blank record and makes it current (written at once, with the
  // new count in the header).
  Status AppendBlank();
  // Sets or clears the deletion mark of the current record: only that byte
  // and the header's last-update date change in the file.
  Status SetDeleted(bool deleted);
  // Puts the deletion mark on record recno without making it current: the
  // mark byte is read first and written only when it is not already '*'.
  // *was_marked (when given) says whether it already was. A record the file
  // no longer holds whole (another program cut it) is not marked and is
  // StatusCode::kCorrupt: the file is never extended, and when a cut comes
  // between the look at its size and the write, the growth the write made
  // is taken back. The header's last-update date is not written with the
  // mark: it waits for the next Flush or Close, which puts the marks on
  // disk first (see Flush).
  Status MarkDeletedAt(uint32_t recno, bool* was_marked = nullptr);
  // The size of the table's file as the host has it now, in bytes.
  Status FileLength(int64_t* bytes) const;
  // Removes every record (and empties the memo file).
  Status Zap();
  // Removes the records that carry the deletion mark, keeping the others in
  // their order. Memo blocks are left where they are: the memo file is not
  // compacted.
  Status Pack();
  // Writes a changed record and asks the host to put the file on disk. The
  // header's record count is written only by the calls that change it
  // (AppendBlank, Zap, Pack), so a table whose count disagrees with its
  // size keeps the count it had. Marks set by MarkDeletedAt since the last
  // Flush are synced before the last-update date is written and synced in
  // turn: after a crash, a header that carries the new date has every mark
  // of the run behind it. That is the one case of two syncs; otherwise a
  // changed file is synced once and an unchanged one not at all.
  Status Flush();
  // Flushes and closes; the table cannot be used afterwards.
  Status Close();

  // --- Locks (open-file-description locks through the host) ----------------
  // kShared or kExclusive on the table-in-use byte; the host's refusal of
  // a lock another holder has comes back as StatusCode::kLocked.
  Status LockOpen(HostLock kind);
  Status LockRecord(uint32_t recno);
  Status UnlockRecord(uint32_t recno);
  // Every record at once (FLOCK); refused while another holder has any record.
  Status LockAllRecords();
  Status UnlockAllRecords();

 private:
  DbfTable() = default;
  Status ParseHeader(const std::string& header, int64_t file_size);
  Status OpenMemo(bool create);
  Status ReadRecordBytes(uint32_t recno, char* dst);
  Status AppendLocked();
  Status WriteHeaderCount();
  Status TouchUpdateDate();
  Status WriteEofMarker();
  Status CheckWritable() const;
  std::string ReadMemo(std::string_view pointer) const;
  Status WriteMemo(std::string_view text, uint32_t* block);
  // The table layer's failure for the host's refusal r of an operation.
  Status IoError(const char* what, const Status& r) const;
  void InvalidateCache() {
    cache_count_ = 0;
    for (RecordSlot& slot : slots_) slot.recno = 0;
  }
  // Keeps the cached copies of record recno equal to the bytes written.
  void UpdateCaches(uint32_t recno, const char* bytes, size_t offset, size_t length);
  // Where record recno (1-based) starts in the file.
  int64_t RecordOffset(uint32_t recno) const {
    return header_length_ + static_cast<int64_t>(recno - 1) * record_length_;
  }
  // Where the records end: the place of the end mark.
  int64_t RecordsEnd() const {
    return header_length_ + static_cast<int64_t>(count_) * record_length_;
  }
  // Writes record recno's deletion mark alone, with the caches and the
  // current record's buffer; the last-update date too unless date_later.
  Status WriteMark(uint32_t recno, char mark, bool date_later = false);
  // The last-update date held back by MarkDeletedAt: the marks synced
  // first, then the date written (Flush syncs it; Close leaves it to the
  // system).
  Status WriteDueDate();
  // The refusal of a mark on record recno of a file cut to size bytes.
  Status CutShort(uint32_t recno, int64_t size) const;
  // Cuts the file back to where it ended before a write at off grew it.
  void TakeBackGrowth(int64_t off);
  // Writes and cuts of the table's files: each notes that the file has
  // bytes the disk may not hold yet, so that Flush syncs only such files.
  Status WriteAtFile(int fd, const void* buf, size_t n, int64_t offset);
  Status TruncateFile(int fd, int64_t length);
  void NoteChanged(int fd) { (fd == memo_fd_ ? memo_unsynced_ : unsynced_) = true; }

  DbEnv env_;
  std::string path_;
  int fd_ = -1;
  DbfAccess access_ = DbfAccess::kReadOnly;
  bool shared_ = false;
  uint8_t version_ = 0x03;
  uint8_t language_driver_ = 0;
  uint8_t date_[3] = {80, 1, 1};
  bool date_written_ = false;  // the update date was set during this open
  bool date_due_ = false;      // marks wait for their update date (WriteDueDate)
  int header_length_ = 0;
  int record_length_ = 0;
  uint32_t count_ = 0;
  std::vector<DbfField> fields_;
  std::vector<char> buffer_;  // current record
  std::vector<char> blank_;   // a blank record
  uint32_t recno_ = 0;
  bool dirty_ = false;
  // Read-ahead block for tables nobody else writes.
  std::vector<char> cache_;
  uint32_t cache_first_ = 0;  // record number of the first cached record
  uint32_t cache_count_ = 0;
  // The two records read last out of order: a walk in index order moves
  // between the two records of a pair, and reading a whole block at every
  // jump would cost far more than the record.
  struct RecordSlot {
    uint32_t recno = 0;  // 0: empty
    std::vector<char> bytes;
  };
  RecordSlot slots_[2];
  int next_slot_ = 0;
  // Memo file.
  bool has_memo_fields_ = false;
  bool memo_missing_ = false;
  int memo_fd_ = -1;
  // Whether the table file, or the memo file, may have been changed since
  // it was last synced (or opened).
  bool unsynced_ = false;
  bool memo_unsynced_ = false;
  std::string memo_path_;
  std::string warning_;
};

// The text the format stores for a number in an N field of that width and
// decimals: right-aligned, rounded to the decimals, all '*' when it does not
// fit (or is not a finite number).
std::string FormatNumberField(double n, int width, int decimals);

// The memo file that belongs to a table path: the same name with the
// extension .DBT (in the letter case of the table's extension).
std::string MemoPathFor(const std::string& table_path);

}  // namespace twin

#endif  // TWIN_PLATFORM_DB_DBF_H_
