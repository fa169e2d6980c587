/*
 * Keeps the classified pairs, the review decisions and the journal of deletion marks in three
 * dBase tables. The kept pairs are rewritten whole: a temporary table is built beside the old one
 * and renamed over it, with a binding record ahead of the pairs that the reader insists on.
 * Decisions and marks are appended under an exclusive lock held while their object lives, and are
 * later changed only by blanking a decision or setting RECALLED. An existing table has its fields
 * checked before it is used, and the lookups by field name after that rely on it. ReadAll hands
 * rows back in the order written, which DecisionsInForce needs to let the latest decision win.
 */
#include "review/work_tables.h"

#include <fcntl.h>

#include <cstring>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include "config/control_tables.h"
#include "platform/core/trim.h"

namespace twin {
namespace {

// Character fields are padded with blanks to their full width, so what is read from one is trimmed
// before it is compared or handed out.
std::string Trimmed(std::string_view s) { return std::string(TrimBlanks(s)); }

// These fields serve two kinds of record: the pairs, and the binding in record 1, which puts a
// file size into REC_2 and a date and a time into the sum fields. A change of width must suit
// both.
const std::vector<DbfFieldSpec>& KeptFields() {
  static const std::vector<DbfFieldSpec> f = {
      {"REC_1", 'N', 10, 0}, {"REC_2", 'N', 10, 0},    {"CLASS", 'C', 1, 0}, {"HITS", 'N', 6, 0},
      {"PASS", 'N', 3, 0},   {"GROUP_NO", 'N', 10, 0}, {"SUM_1", 'C', 8, 0}, {"SUM_2", 'C', 8, 0},
  };
  return f;
}

// FILE_PATH and FILE_NAME together say which data table a row belongs to, since one decisions
// table serves them all. The sums are kept with the record numbers so that a decision can be tied
// to the records' contents and not just their places.
const std::vector<DbfFieldSpec>& DecisionFields() {
  static const std::vector<DbfFieldSpec> f = {
      {"FILE_PATH", 'C', kPathFieldWidth, 0},
      {"FILE_NAME", 'C', kPathFieldWidth, 0},
      {"REC_1", 'N', 10, 0},
      {"REC_2", 'N', 10, 0},
      {"SUM_1", 'C', 8, 0},
      {"SUM_2", 'C', 8, 0},
      {"DECISION", 'C', 1, 0},
      {"DATE_DEC", 'D', 8, 0},
      {"TIME_DEC", 'C', 8, 0},
  };
  return f;
}

// A row is never removed when its mark is taken back; RECALLED is set instead, so the journal's
// record numbers stay valid.
const std::vector<DbfFieldSpec>& MarkFields() {
  static const std::vector<DbfFieldSpec> f = {
      {"FILE_PATH", 'C', kPathFieldWidth, 0},
      {"FILE_NAME", 'C', kPathFieldWidth, 0},
      {"RUN_DATE", 'D', 8, 0},
      {"RUN_TIME", 'C', 8, 0},
      {"SOURCE", 'C', 1, 0},
      {"REC_NO", 'N', 10, 0},
      {"SUM", 'C', 8, 0},
      {"RECALLED", 'L', 1, 0},
  };
  return f;
}

// A table whose fields are not the ones it should have is refused, so
// that a file of another kind under the name is never written. A field
// narrower than it should be would cut what is written into it, and one
// with other decimals would read back other numbers: both are refused too.
Status CheckFields(const DbfTable& t, const std::vector<DbfFieldSpec>& want) {
  // Fields are looked up by name, so their order does not matter and further fields do no harm.
  for (const DbfFieldSpec& f : want) {
    const int i = t.FieldIndex(f.name);
    if (i < 0 || t.field(i).type != f.type)
      return Status::Error(StatusCode::kNotTable,
                           t.path() + " is not a table of the review: it has no field " + f.name);
    // Dates and logicals have a fixed width in dBase, 8 and 1, whatever length the wanted list
    // gives.
    const int length = f.type == 'D' ? 8 : f.type == 'L' ? 1 : f.length;
    // Wider is accepted, narrower is not: a REC_1 of N 12 0 passes, while N 8 0 or N 10 2 is
    // refused.
    if (t.field(i).length < length || t.field(i).decimals != f.decimals)
      return Status::Error(StatusCode::kNotTable,
                           t.path() + " is not a table of the review: its field " + f.name +
                               " is not " + f.type + " " + std::to_string(length));
  }
  return Status::Ok();
}

// The file name at the end of a host path.
std::string NameOf(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

// Opens the table at path, or makes it when it is missing and create is set. On success the table
// is in *out; on any failure *out is empty, so a table with the wrong fields or one locked
// elsewhere is not left open.
Status OpenOrCreate(const DbEnv& env, const std::string& path, bool create,
                    const std::vector<DbfFieldSpec>& fields, std::unique_ptr<DbfTable>* out) {
  HostStat st;
  const bool exists = env.host->Stat(path, &st).ok() && st.exists;
  Status s;
  if (exists) {
    // Held, as a new table is, while it is open: two programs never
    // append to it at once.
    s = DbfTable::Open(env, path, DbfOpenOptions{}, out);
    // The fields are checked before the exclusive lock is asked for, so a file of another kind is
    // reported as such and not as busy.
    if (s.ok()) s = CheckFields(**out, fields);
    if (s.ok()) s = (*out)->LockOpen(HostLock::kExclusive);
  } else if (create) {
    s = DbfTable::Create(env, path, fields, false, out);
  } else {
    s = Status::Error(StatusCode::kNotFound, path + " does not exist");
  }
  if (!s.ok()) out->reset();
  return s;
}

// Num, Text and PutAll use the field index without testing it for -1; they may be called only on a
// table that passed CheckFields or was created from the same field list.
double Num(const DbfTable& t, const char* name) { return t.GetField(t.FieldIndex(name)).number(); }
std::string Text(const DbfTable& t, const char* name) {
  return Trimmed(t.GetField(t.FieldIndex(name)).text());
}

// Puts every value given even after one has failed. It only fills the current record: the caller
// positions the table first and sees to the writing afterwards.
Status PutAll(DbfTable& t, std::initializer_list<std::pair<const char*, Value>> values) {
  Status s;
  for (const auto& [name, v] : values) s.Update(t.PutField(t.FieldIndex(name), v));
  return s;
}

// A blank field arrives here trimmed to an empty string; the ' ' returned for it is the value of
// Decision::kNone.
char ClassOf(const std::string& s) { return s.empty() ? ' ' : s[0]; }

// The two sums of a pair into their fields of its record.
void PutSums(char* rec, const DbfField& d1, const DbfField& d2, const KeptPair& p) {
  // The buffer already holds blanks, so an empty sum leaves its field blank and one longer than
  // the field is cut.
  std::memcpy(rec + d1.offset, p.sum_1.data(),
              std::min(static_cast<size_t>(d1.length), p.sum_1.size()));
  std::memcpy(rec + d2.offset, p.sum_2.data(),
              std::min(static_cast<size_t>(d2.length), p.sum_2.size()));
}
// Upper-case hexadecimal, eight digits, as SumText writes a sum.
void PutHex(char* at, uint32_t c) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  // Each step takes the lowest four bits left and fills from the right, so leading zeros are kept:
  // 0x1A2B gives "00001A2B". It always writes eight characters, the width of both sum fields.
  for (int i = 0; i < 8; ++i) at[7 - i] = kHex[(c >> (4 * i)) & 0xF];
}
// The flags decide, not the value: a known sum of 0 is written "00000000", while an unknown one
// stays blank.
void PutSums(char* rec, const DbfField& d1, const DbfField& d2, const RunPair& p) {
  if (p.summed & RunPair::kSum1) PutHex(rec + d1.offset, p.sum_1);
  if (p.summed & RunPair::kSum2) PutHex(rec + d2.offset, p.sum_2);
}

// One body for both kinds of pair; they differ only in how their sums are held, and the overloads
// of PutSums settle that.
template <typename Pair>
Status WriteKept(const DbEnv& env, const std::string& path, const PairsBinding& binding,
                 std::span<const Pair> pairs) {
  Host& host = *env.host;
  // Only the kept pairs of an earlier run are replaced: a file of another
  // kind under the name (a table of the user's, or no table at all) is
  // left as it is, and the run says why its pairs were not kept.
  HostStat st;
  // A missing table is the plain case of a first run and goes straight on to the writing.
  if (host.Stat(path, &st).ok() && st.exists) {
    std::unique_ptr<DbfTable> old;
    DbfOpenOptions o;
    o.access = DbfAccess::kReadOnly;
    Status k = DbfTable::Open(env, path, o, &old);
    if (k.ok()) k = CheckFields(*old, KeptFields());
    if (!k.ok())
      return Status::Error(StatusCode::kNotTable,
                           NameOf(path) + " is not a table of kept pairs and is not replaced");
    // Nor is it replaced while another program writes it.
    if (Status l = old->LockOpen(HostLock::kShared); !l.ok()) return l;
  }
  // The last three characters of path are taken to be its extension: TWIN6R.DBF is built as
  // TWIN6R.$$$. Staying in the same directory lets the rename at the end replace the old table in
  // one step.
  const std::string temp = path.substr(0, path.size() - 3) + "$$$";
  std::unique_ptr<DbfTable> t;
  Status s = DbfTable::Create(env, temp, KeptFields(), true, &t);
  if (!s.ok()) return s;
  // The binding as the first record, then the pairs; written by the table
  // layer's own record code so that the layout is its.
  s = t->AppendBlank();
  if (s.ok())
    s = PutAll(
        *t, {{"CLASS", Value::Text("T")},
             {"REC_1", Value::Number(binding.hist_recno)},
             {"REC_2", Value::Number(static_cast<double>(binding.table_bytes))},
             {"GROUP_NO", Value::Number(binding.header_date)},
             {"HITS", Value::Number(0)},
             {"PASS", Value::Number(0)},
             {"SUM_1", Value::Text(binding.run_date > 0 ? std::to_string(binding.run_date) : "")},
             {"SUM_2", Value::Text(binding.run_time)}});
  if (s.ok()) s = t->WriteRecord();
  // Everything needed to lay out records by hand is taken while the table is open. The fields are
  // copied, not referred to, because t is gone before the pairs are written.
  const int header = t->header_length();
  const int length = t->record_length();
  const int i_rec1 = t->FieldIndex("REC_1"), i_rec2 = t->FieldIndex("REC_2");
  const int i_cls = t->FieldIndex("CLASS"), i_hits = t->FieldIndex("HITS");
  const int i_pass = t->FieldIndex("PASS"), i_group = t->FieldIndex("GROUP_NO");
  const int i_sum1 = t->FieldIndex("SUM_1"), i_sum2 = t->FieldIndex("SUM_2");
  std::vector<DbfField> f = t->fields();
  // The table layer must be done with the file before it is reopened below, or two writers would
  // each have their own idea of its header and length.
  if (s.ok()) s = t->Close();
  t.reset();
  if (!s.ok()) return s;
  // The pairs are many: their records are laid out here in one buffer and
  // written after the binding, with the count in the header.
  int fd = -1;
  if (Status o = host.Open(temp, O_RDWR, &fd); !o.ok())
    return Status::Error(StatusCode::kIoError, "Cannot open " + temp + ": " + o.message());
  const size_t rl = static_cast<size_t>(length);
  // A stretch of pairs at a time, laid out in a buffer that stays in the
  // processors' caches and written while it is still there; the last
  // stretch ends with the end-of-file byte.
  constexpr size_t kStretch = 8192;
  std::string out;
  // The binding takes the first record's place after the header, so pair k starts at this offset
  // plus k record lengths.
  const int64_t at = header + static_cast<int64_t>(length);
  Status r;
  // With 20000 pairs the stretches are 8192, 8192 and 3616. With none there is still one turn, of
  // no records, which writes the end-of-file byte alone. A failed write ends the loop through r.
  for (size_t from = 0; r.ok(); from += kStretch) {
    const size_t stretch = std::min(kStretch, pairs.size() - from);
    const bool last = from + stretch == pairs.size();
    // Refilling with blanks wipes the stretch before. It also sets each record's leading flag byte
    // to "not deleted" and pads the fields, so the code below writes only the characters it has.
    out.assign(stretch * rl + (last ? 1 : 0), ' ');
    if (last) out.back() = '\x1A';
    // Each pair's record is laid out in its own place, on every core.
    tbb::parallel_for(tbb::blocked_range<size_t>(0, stretch, 1024),
                      [&](const tbb::blocked_range<size_t>& range) {
                        // The ranges need no lock: each k writes only its own rl bytes of out, and
                        // the pairs and the field list are only read.
                        for (size_t k = range.begin(); k != range.end(); ++k) {
                          char* rec = &out[k * rl];
                          auto put = [&](int i, std::string_view text) {
                            const DbfField& d = f[static_cast<size_t>(i)];
                            std::memcpy(rec + d.offset, text.data(),
                                        std::min(static_cast<size_t>(d.length), text.size()));
                          };
                          // Whole numbers right-aligned, as the table layer writes them
                          // (every number here fits its field).
                          auto num = [&](int i, int64_t n) {
                            const DbfField& d = f[static_cast<size_t>(i)];
                            char* at = rec + d.offset;
                            // A negative number is written as 0, as there is no place for a sign
                            // here and number() in ReadKeptPairs would not read one.
                            uint64_t v = n < 0 ? 0 : static_cast<uint64_t>(n);
                            int j = d.length - 1;
                            // Digits go in from the right: 207 in the six places of HITS becomes
                            // three blanks and "207". The test comes after the first digit so that
                            // 0 is written as "0" and not left blank.
                            do {
                              at[j--] = static_cast<char>('0' + v % 10);
                              v /= 10;
                            } while (v != 0 && j >= 0);
                          };
                          const Pair& p = pairs[from + k];
                          num(i_rec1, p.rec_1);
                          num(i_rec2, p.rec_2);
                          put(i_cls, std::string_view(&p.cls, 1));
                          num(i_hits, p.hits);
                          num(i_pass, p.pass);
                          num(i_group, p.group);
                          PutSums(rec, f[static_cast<size_t>(i_sum1)],
                                  f[static_cast<size_t>(i_sum2)], p);
                        }
                      });
    r = WriteAllAt(host, fd, out.data(), out.size(), at + static_cast<int64_t>(from * rl));
    // The device writes this stretch while the next is laid out: the Sync
    // at the end then waits for little more than the last.
    if (r.ok())
      host.StartWriteback(fd, at + static_cast<int64_t>(from * rl),
                          static_cast<int64_t>(out.size()));
    if (last) break;
  }
  // The count includes the binding and sits in bytes 4 to 7 of a dBase header, lowest byte first:
  // 300 pairs give 301, written 2D 01 00 00. Until this write the header still counts the binding
  // alone.
  const uint32_t count = static_cast<uint32_t>(pairs.size() + 1);
  unsigned char c[4] = {static_cast<unsigned char>(count), static_cast<unsigned char>(count >> 8),
                        static_cast<unsigned char>(count >> 16),
                        static_cast<unsigned char>(count >> 24)};
  if (r.ok()) r = WriteAllAt(host, fd, c, 4, 4);
  // The sync has to come before the rename; otherwise a crash could leave the table's name on a
  // file whose contents never reached the disk.
  if (r.ok()) r = host.Sync(fd);
  r.Update(host.Close(fd));
  // Up to the rename the old table has not been touched, so on a failure it still stands and only
  // the temporary file is dropped.
  if (!r.ok()) {
    IgnoreError(host.Unlink(temp), "the write's failure is the one to report");
    return Status::Error(StatusCode::kIoError, "Cannot write " + temp + ": " + r.message());
  }
  if (Status rn = host.Rename(temp, path); !rn.ok()) {
    IgnoreError(host.Unlink(temp), "the failure to replace is the one to report");
    return Status::Error(StatusCode::kIoError, "Cannot replace " + path + ": " + rn.message());
  }
  return Status::Ok();
}

}  // namespace

Status WriteKeptPairs(const DbEnv& env, const std::string& path, const PairsBinding& binding,
                      std::span<const KeptPair> pairs) {
  return WriteKept(env, path, binding, pairs);
}

Status WriteKeptPairs(const DbEnv& env, const std::string& path, const PairsBinding& binding,
                      std::span<const RunPair> pairs) {
  return WriteKept(env, path, binding, pairs);
}

// Both outputs are emptied first and filled only once the binding record has been accepted, so
// after any error the caller holds no pairs and a default binding.
Status ReadKeptPairs(const DbEnv& env, const std::string& path, PairsBinding* binding,
                     std::vector<KeptPair>* pairs) {
  pairs->clear();
  *binding = PairsBinding{};
  std::unique_ptr<DbfTable> t;
  HostStat st;
  if (!env.host->Stat(path, &st).ok() || !st.exists)
    return Status::Error(StatusCode::kNotFound, path + " does not exist");
  DbfOpenOptions o;
  o.access = DbfAccess::kReadOnly;
  Status s = DbfTable::Open(env, path, o, &t);
  if (s.ok()) s = CheckFields(*t, KeptFields());
  if (s.ok()) s = t->LockOpen(HostLock::kShared);
  if (!s.ok()) return s;
  const uint32_t n = t->RecordCount();
  // A run that kept no pairs still leaves one record, the binding, so an empty table cannot have
  // come from a finished write.
  if (n == 0) return Status::Error(StatusCode::kCorrupt, path + " holds no binding record");
  const int length = t->record_length();
  std::string bytes(static_cast<size_t>(n) * static_cast<size_t>(length), ' ');
  // All records are fetched in one read and picked apart in memory, which spares a positioning and
  // a field conversion for every value of every pair.
  s = t->ReadRecordsAt(1, n, bytes.data());
  if (!s.ok()) return s;
  const std::vector<DbfField>& f = t->fields();
  // The fields' places, looked up once.
  auto place = [&](const char* name) { return &f[static_cast<size_t>(t->FieldIndex(name))]; };
  const DbfField *rec_1 = place("REC_1"), *rec_2 = place("REC_2"), *cls = place("CLASS"),
                 *hits = place("HITS"), *pass = place("PASS"), *group = place("GROUP_NO"),
                 *sum_1 = place("SUM_1"), *sum_2 = place("SUM_2");
  auto field = [&](const char* rec, const DbfField* d) {
    return std::string_view(rec + d->offset, static_cast<size_t>(d->length));
  };
  // Takes the digits and passes over all else, so a blank field gives 0. A decimal point would be
  // passed over too, "12.50" reading as 1250; CheckFields keeps that out by refusing fields with
  // decimals.
  auto number = [&](const char* rec, const DbfField* d) -> int64_t {
    std::string_view v = field(rec, d);
    int64_t x = 0;
    for (char ch : v)
      if (ch >= '0' && ch <= '9') x = x * 10 + (ch - '0');
    return x;
  };
  const char* first = bytes.data();
  // The class T marks the binding; pairs carry E, P or S. Without this test a table starting with
  // a pair would have its record numbers taken for a run and a file size.
  if (field(first, cls) != "T")
    return Status::Error(StatusCode::kCorrupt, path + " holds no binding record");
  binding->hist_recno = static_cast<uint32_t>(number(first, rec_1));
  binding->table_bytes = number(first, rec_2);
  binding->header_date = static_cast<int32_t>(number(first, group));
  // The run's date was stored as a day number in text, blank when there was none, and blank comes
  // back as 0.
  binding->run_date = static_cast<int32_t>(number(first, sum_1));
  binding->run_time = Trimmed(field(first, sum_2));
  pairs->reserve(n - 1);
  for (uint32_t i = 1; i < n; ++i) {
    const char* rec = bytes.data() + static_cast<size_t>(i) * static_cast<size_t>(length);
    KeptPair p;
    p.rec_1 = static_cast<uint32_t>(number(rec, rec_1));
    p.rec_2 = static_cast<uint32_t>(number(rec, rec_2));
    p.cls = field(rec, cls)[0];
    p.hits = static_cast<int32_t>(number(rec, hits));
    p.pass = static_cast<int32_t>(number(rec, pass));
    p.group = static_cast<uint32_t>(number(rec, group));
    p.sum_1 = Trimmed(field(rec, sum_1));
    p.sum_2 = Trimmed(field(rec, sum_2));
    pairs->push_back(std::move(p));
  }
  return Status::Ok();
}

// Changes record 1 in place and leaves the pairs alone. Only the history record, file size and
// header date are written; run_date and run_time of the binding passed in are ignored, and the
// table keeps those of its run.
Status UpdateBinding(const DbEnv& env, const std::string& path, const PairsBinding& binding) {
  std::unique_ptr<DbfTable> t;
  Status s = DbfTable::Open(env, path, DbfOpenOptions{}, &t);
  if (s.ok()) s = CheckFields(*t, KeptFields());
  if (s.ok()) s = t->LockOpen(HostLock::kExclusive);
  if (s.ok()) s = t->Go(1);
  if (s.ok())
    s = PutAll(*t, {{"REC_1", Value::Number(binding.hist_recno)},
                    {"REC_2", Value::Number(static_cast<double>(binding.table_bytes))},
                    {"GROUP_NO", Value::Number(binding.header_date)}});
  if (s.ok()) s = t->Close();
  return s;
}

Status DecisionsTable::Open(const DbEnv& env, const std::string& path, bool create,
                            std::unique_ptr<DecisionsTable>* out) {
  auto d = std::unique_ptr<DecisionsTable>(new DecisionsTable());
  Status s = OpenOrCreate(env, path, create, DecisionFields(), &d->t_);
  if (s.ok()) *out = std::move(d);
  return s;
}

// *recno is set only after the flush has succeeded, so a caller that has a number to undo with
// also has a decision on disk. row.recno is not used.
Status DecisionsTable::Add(const DecisionRow& row, uint32_t* recno) {
  Status s = t_->AppendBlank();
  if (s.ok())
    s = PutAll(*t_, {{"FILE_PATH", Value::Text(row.table.path)},
                     {"FILE_NAME", Value::Text(row.table.name)},
                     {"REC_1", Value::Number(row.rec_1)},
                     {"REC_2", Value::Number(row.rec_2)},
                     {"SUM_1", Value::Text(row.sum_1)},
                     {"SUM_2", Value::Text(row.sum_2)},
                     {"DECISION", Value::Text(std::string(1, static_cast<char>(row.decision)))},
                     {"DATE_DEC", Value::Date(row.date)},
                     {"TIME_DEC", Value::Text(row.time)}});
  if (s.ok()) s = t_->Flush();
  if (s.ok() && recno != nullptr) *recno = t_->RecNo();
  return s;
}

Status DecisionsTable::Blank(uint32_t recno) {
  Status s = t_->Go(recno);
  // Go can succeed on a number past the last record and leave the table on the phantom record, so
  // that is caught before anything is put.
  if (s.ok() && t_->AtPhantom())
    s = Status::Error(StatusCode::kInvalid, t_->path() + " has no record " + std::to_string(recno));
  // The row itself stays, so other rows keep their numbers. DecisionsInForce passes over it, and
  // an earlier decision on the same pair holds again.
  if (s.ok()) s = PutAll(*t_, {{"DECISION", Value::Text(" ")}});
  if (s.ok()) s = t_->Flush();
  return s;
}

// Moves the table's current record although it is const; no caller may count on the position
// afterwards.
Status DecisionsTable::ReadAll(const TableName& table, std::vector<DecisionRow>* rows) const {
  rows->clear();
  for (uint32_t r = 1; r <= t_->RecordCount(); ++r) {
    Status s = t_->Go(r);
    if (!s.ok()) return s;
    if (t_->Deleted()) continue;
    DecisionRow d;
    d.recno = r;
    d.table = {Text(*t_, "FILE_PATH"), Text(*t_, "FILE_NAME")};
    // Rows of other data tables are dropped before the remaining fields are read. Path and name
    // must match exactly, case included.
    if (!(d.table == table)) continue;
    d.rec_1 = static_cast<uint32_t>(Num(*t_, "REC_1"));
    d.rec_2 = static_cast<uint32_t>(Num(*t_, "REC_2"));
    d.sum_1 = Text(*t_, "SUM_1");
    d.sum_2 = Text(*t_, "SUM_2");
    const char c = ClassOf(Text(*t_, "DECISION"));
    // Any other letter, a small d included, reads as no decision, so that no value outside the
    // enum is ever made.
    d.decision = c == 'D' || c == 'O' || c == 'N' ? static_cast<Decision>(c) : Decision::kNone;
    d.date = t_->GetField(t_->FieldIndex("DATE_DEC")).day();
    d.time = Text(*t_, "TIME_DEC");
    rows->push_back(std::move(d));
  }
  return Status::Ok();
}

// Expects rows in the order written. Given D on (5, 9) and later N on (9, 5), the key (5, 9) holds
// the N; were the N blanked, the D would hold. The row keeps its own rec_1 and rec_2, and D and O
// must be read against those, not against the key, whose order may be the reverse.
std::map<PairKey, DecisionRow> DecisionsInForce(std::span<const DecisionRow> rows) {
  std::map<PairKey, DecisionRow> in_force;
  for (const DecisionRow& d : rows) {
    if (d.decision == Decision::kNone) continue;
    in_force[KeyOf(d.rec_1, d.rec_2)] = d;
  }
  return in_force;
}

Status MarksJournal::Open(const DbEnv& env, const std::string& path, bool create,
                          std::unique_ptr<MarksJournal>* out) {
  auto j = std::unique_ptr<MarksJournal>(new MarksJournal());
  Status s = OpenOrCreate(env, path, create, MarkFields(), &j->t_);
  if (s.ok()) *out = std::move(j);
  return s;
}

// The marks may be set only after this returns Ok. It stops at the first row that fails, and rows
// appended before that one may remain in the journal although their marks were never set.
Status MarksJournal::AddBatch(std::span<const MarkRow> rows) {
  Status s;
  for (const MarkRow& m : rows) {
    s = t_->AppendBlank();
    if (s.ok())
      s = PutAll(*t_, {{"FILE_PATH", Value::Text(m.table.path)},
                       {"FILE_NAME", Value::Text(m.table.name)},
                       {"RUN_DATE", Value::Date(m.run_date)},
                       {"RUN_TIME", Value::Text(m.run_time)},
                       {"SOURCE", Value::Text(std::string(1, static_cast<char>(m.source)))},
                       {"REC_NO", Value::Number(m.rec_no)},
                       {"SUM", Value::Text(m.sum)},
                       {"RECALLED", Value::Logical(m.recalled)}});
    if (!s.ok()) return s;
  }
  return t_->Flush();
}

// The numbers are the recno of rows from ReadAll, not record numbers of the data table. Setting a
// row that is already RECALLED changes nothing.
Status MarksJournal::SetRecalled(std::span<const uint32_t> recnos) {
  Status s;
  for (uint32_t r : recnos) {
    s = t_->Go(r);
    if (s.ok()) s = PutAll(*t_, {{"RECALLED", Value::Logical(true)}});
    if (!s.ok()) return s;
  }
  return t_->Flush();
}

// Recalled rows are returned with the others, so a caller that wants only the marks still standing
// must test m.recalled.
Status MarksJournal::ReadAll(const TableName* table, std::vector<MarkRow>* rows) const {
  rows->clear();
  for (uint32_t r = 1; r <= t_->RecordCount(); ++r) {
    Status s = t_->Go(r);
    if (!s.ok()) return s;
    if (t_->Deleted()) continue;
    MarkRow m;
    m.recno = r;
    m.table = {Text(*t_, "FILE_PATH"), Text(*t_, "FILE_NAME")};
    if (table != nullptr && !(m.table == *table)) continue;
    m.run_date = t_->GetField(t_->FieldIndex("RUN_DATE")).day();
    m.run_time = Text(*t_, "RUN_TIME");
    // Whatever is not R counts as a mark of a check run, a blank SOURCE included.
    m.source = ClassOf(Text(*t_, "SOURCE")) == 'R' ? MarkSource::kReview : MarkSource::kCheck;
    m.rec_no = static_cast<uint32_t>(Num(*t_, "REC_NO"));
    m.sum = Text(*t_, "SUM");
    m.recalled = t_->GetField(t_->FieldIndex("RECALLED")).logical();
    rows->push_back(std::move(m));
  }
  return Status::Ok();
}

}  // namespace twin
