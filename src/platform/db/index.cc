/*
 * Holds an index in memory as keys_ and recnos_, two arrays in the same key order, plus position_,
 * which leads from a record number back to its entry. Building sorts all keys at once, while
 * opening reads the arrays from the file and checks them before handing them out. Lookups are
 * binary searches over keys_, so a change must leave both arrays sorted and in step and then
 * rebuild position_. Put changes memory only and marks the index dirty; Save and Renumber write
 * the whole file anew, since entries are packed with no room for insertion.
 */
#include "platform/db/index.h"

#include <fcntl.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/db/dbf.h"

namespace twin {
namespace {

constexpr char kMagic[8] = {'T', 'W', 'I', 'N', 'I', 'D', 'X', '1'};
constexpr size_t kHeaderSize = 24;
constexpr size_t kWriteChunk = 256 * 1024;
constexpr int kMaxKeyLength = 65535;

// Shifts the bytes out one at a time, so the file comes out the same whatever byte order the
// machine uses.
void Put32(char* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
// Each byte passes through uint8_t first; where char is signed, a byte of 0x80 would otherwise
// widen to 0xFFFFFF80 and spoil the higher bytes.
uint32_t Get32(const char* p) {
  return static_cast<uint32_t>(static_cast<uint8_t>(p[0])) |
         (static_cast<uint32_t>(static_cast<uint8_t>(p[1])) << 8) |
         (static_cast<uint32_t>(static_cast<uint8_t>(p[2])) << 16) |
         (static_cast<uint32_t>(static_cast<uint8_t>(p[3])) << 24);
}

Status Io(const std::string& path, const char* what, const Status& r) {
  return Status::Error(StatusCode::kIoError,
                       std::string("Cannot ") + what + " index " + path + ": " + r.message());
}

Status Damaged(const std::string& path) {
  return Status::Error(StatusCode::kCorrupt,
                       path + " is not an index file of this program or is damaged");
}

// Compares two keys as unsigned bytes.
int CompareBytes(const char* a, const char* b, size_t n) {
  // With a key length of 0 the key vector is empty and its data() may be null, which memcmp must
  // not be given even for zero bytes.
  return n == 0 ? 0 : std::memcmp(a, b, n);
}

// The first eight key bytes as one number whose order is the bytes' order,
// so most comparisons of the sort touch only the sort entries.
uint64_t Prefix(const char* key, size_t len) {
  // The first byte ends up highest: the two-byte key "AB" gives 0x4142000000000000. Missing bytes
  // count as 0, which cannot upset the order because all keys of one index have the same length.
  uint64_t v = 0;
  for (size_t i = 0; i < 8; ++i) {
    v = (v << 8) | (i < len ? static_cast<uint8_t>(key[i]) : 0u);
  }
  return v;
}

struct SortEntry {
  uint64_t prefix;
  uint32_t row;  // record number - 1
};

}  // namespace

// The key buffer and the sort entries grow with the table, so running out of memory is a real
// outcome here. It is turned into a Status, and *out stays empty as after other failures.
Status IndexFile::Build(Host* host, DbfTable* table, const std::string& path,
                        std::string_view key_expression, int key_length, const IndexKeyFn& key_fn,
                        std::unique_ptr<IndexFile>* out) {
  out->reset();
  try {
    return BuildInMemory(host, table, path, key_expression, key_length, key_fn, out);
  } catch (const std::bad_alloc&) {
    return Status::Error(StatusCode::kIoError, "Not enough memory to build the index " + path);
  }
}

Status IndexFile::BuildInMemory(Host* host, DbfTable* table, const std::string& path,
                                std::string_view key_expression, int key_length,
                                const IndexKeyFn& key_fn, std::unique_ptr<IndexFile>* out) {
  if (key_length < 0 || key_length > kMaxKeyLength) {
    return Status::Error(StatusCode::kInvalid, "Bad index key length");
  }
  if (table->shared()) {
    // Picks up records other users have appended, before the count that sizes every buffer below
    // is taken.
    Status s = table->Refresh();
    if (!s.ok()) return s;
  }
  const uint32_t n = table->RecordCount();
  std::string key;
  // An empty table has no first record to measure, so the length then stays 0.
  if (key_length == 0 && n > 0) {
    Status s = table->Go(1);
    if (s.ok()) s = key_fn(&key);
    if (!s.ok()) return s;
    if (key.size() > kMaxKeyLength)
      return Status::Error(StatusCode::kInvalid, "The index key is too long");
    key_length = static_cast<int>(key.size());
  }
  std::unique_ptr<IndexFile> ix(new IndexFile());
  ix->path_ = path;
  ix->expression_.assign(key_expression);
  ix->key_length_ = key_length;
  const size_t k = static_cast<size_t>(key_length);

  // One pass over the table: every key into one flat buffer.
  std::vector<char> flat(static_cast<size_t>(n) * k);
  for (uint32_t r = 1; r <= n; ++r) {
    Status s = table->Go(r);
    if (s.ok()) s = key_fn(&key);
    if (!s.ok()) return s;
    char* dst = flat.data() + static_cast<size_t>(r - 1) * k;
    // Cuts or pads to exactly k bytes: with k = 5, "ABC" becomes "ABC" and two blanks, and
    // "ABCDEFG" becomes "ABCDE". Fixed slots let row r - 1 be found by multiplication alone.
    size_t m = std::min(k, key.size());
    std::memcpy(dst, key.data(), m);
    std::memset(dst + m, ' ', k - m);
  }

  // Sort rows by key, equal keys by record number.
  std::vector<SortEntry> order(n);
  for (uint32_t i = 0; i < n; ++i) {
    order[i] = SortEntry{Prefix(flat.data() + static_cast<size_t>(i) * k, k), i};
  }
  const char* base = flat.data();
  const size_t rest = k > 8 ? k - 8 : 0;
  std::sort(order.begin(), order.end(), [base, k, rest](const SortEntry& a, const SortEntry& b) {
    // The prefix settles the first eight bytes and memcmp the rest. With k = 20, two keys alike in
    // their first 8 bytes are compared over the remaining 12; with k of 8 or less the prefix is
    // the whole key.
    if (a.prefix != b.prefix) return a.prefix < b.prefix;
    if (rest > 0) {
      int c = std::memcmp(base + static_cast<size_t>(a.row) * k + 8,
                          base + static_cast<size_t>(b.row) * k + 8, rest);
      if (c != 0) return c < 0;
    }
    // std::sort does not keep equal elements in their former order, so the row number decides.
    // Open refuses a file whose equal keys are not in record order.
    return a.row < b.row;
  });
  ix->keys_.resize(flat.size());
  ix->recnos_.resize(n);
  for (uint32_t i = 0; i < n; ++i) {
    std::memcpy(ix->keys_.data() + static_cast<size_t>(i) * k,
                base + static_cast<size_t>(order[i].row) * k, k);
    ix->recnos_[i] = order[i].row + 1;
  }
  // Swapping with an empty vector gives the memory back at once, where clear() would keep the
  // capacity through the rest of the build.
  std::vector<char>().swap(flat);
  std::vector<SortEntry>().swap(order);
  ix->BuildPositions();

  Status s = ix->Save(host);
  // The failed write may have left a truncated file, so it is removed and *out stays empty.
  if (!s.ok()) {
    IgnoreError(host->Unlink(path), "the write's failure is the one to report");
    return s;
  }
  *out = std::move(ix);
  return Status::Ok();
}

namespace {

// The header and the entries of an index file.
Status WriteIndex(Host* host, const std::string& path, std::string_view expression, int key_length,
                  size_t count, const std::function<std::string_view(size_t)>& key_at,
                  const std::function<uint32_t(size_t)>& recno_at) {
  int fd = -1;
  const Status made = host->Open(path, O_WRONLY | O_CREAT | O_TRUNC, &fd);
  if (!made.ok()) return Io(path, "create", made);
  const size_t k = static_cast<size_t>(key_length);
  std::vector<char> buf;
  // Room for a nearly full chunk plus one more entry, or for the header and expression plus
  // entries, so the buffer is not reallocated while entries are added.
  buf.reserve(kWriteChunk + k + 4 + kHeaderSize + expression.size());
  buf.insert(buf.end(), kMagic, kMagic + 8);
  char num[4];
  Put32(num, static_cast<uint32_t>(key_length));
  buf.insert(buf.end(), num, num + 4);
  Put32(num, static_cast<uint32_t>(count));
  buf.insert(buf.end(), num, num + 4);
  Put32(num, static_cast<uint32_t>(expression.size()));
  buf.insert(buf.end(), num, num + 4);
  Put32(num, 0);
  buf.insert(buf.end(), num, num + 4);
  buf.insert(buf.end(), expression.begin(), expression.end());
  int64_t off = 0;
  // Writes what has gathered and moves the offset on only after success. The header travels in the
  // first flush, so an index without entries still gets its header and expression.
  auto flush = [&]() -> Status {
    Status r = WriteExactAt(*host, fd, buf.data(), buf.size(), off);
    if (!r.ok()) return Io(path, "write", r);
    off += static_cast<int64_t>(buf.size());
    buf.clear();
    return Status::Ok();
  };
  Status s;
  for (size_t i = 0; i < count && s.ok(); ++i) {
    std::string_view key = key_at(i);
    // Writes exactly k bytes per entry whatever key_at returns, because Open finds entries by size
    // alone.
    buf.insert(buf.end(), key.data(), key.data() + std::min(k, key.size()));
    buf.insert(buf.end(), k - std::min(k, key.size()), ' ');
    Put32(num, recno_at(i));
    buf.insert(buf.end(), num, num + 4);
    if (buf.size() >= kWriteChunk) s = flush();
  }
  if (s.ok() && !buf.empty()) s = flush();
  // The descriptor is closed on every path, but a close error is reported only when no write
  // failed before it.
  Status c = host->Close(fd);
  if (s.ok() && !c.ok()) s = Io(path, "write", c);
  return s;
}

}  // namespace

// Leaves dirty_ as it is, being const; the caller clears the flag after a success.
Status IndexFile::Save(Host* host) const {
  const size_t k = static_cast<size_t>(key_length_);
  return WriteIndex(
      host, path_, expression_, key_length_, recnos_.size(),
      [this, k](size_t i) { return std::string_view(keys_.data() + i * k, k); },
      [this](size_t i) { return recnos_[i]; });
}

Status IndexFile::Open(Host* host, const std::string& path, std::unique_ptr<IndexFile>* out) {
  out->reset();
  HostStat st;
  if (!host->Stat(path, &st).ok() || !st.exists) {
    return Status::Error(StatusCode::kNotFound, path + " does not exist");
  }
  int fd = -1;
  Status r = host->Open(path, O_RDONLY, &fd);
  if (!r.ok()) return Io(path, "open", r);
  // Closes the descriptor at every return below, the early ones for damage included.
  struct Closer {
    Host* h;
    int fd;
    ~Closer() { IgnoreError(h->Close(fd), "a file only read has nothing to lose"); }
  } closer{host, fd};
  int64_t size = 0;
  r = host->FileSize(fd, &size);
  if (!r.ok()) return Io(path, "read", r);
  if (size < static_cast<int64_t>(kHeaderSize)) return Damaged(path);
  char head[kHeaderSize];
  r = ReadExactAt(*host, fd, head, kHeaderSize, 0);
  if (!r.ok()) return Io(path, "read", r);
  if (std::memcmp(head, kMagic, 8) != 0) return Damaged(path);
  uint64_t k = Get32(head + 8);
  uint64_t n = Get32(head + 12);
  uint64_t l = Get32(head + 16);
  if (k > kMaxKeyLength || l > 65535) return Damaged(path);
  // Ties the counts in the header to the real file size before they size any memory. With K = 10,
  // N = 3 and L = 4 the file must have 24 + 4 + 3 * 14 = 70 bytes. The 64-bit product cannot
  // overflow, as K is at most 65535 and N fits 32 bits.
  if (static_cast<uint64_t>(size) != kHeaderSize + l + n * (k + 4)) return Damaged(path);

  std::unique_ptr<IndexFile> ix(new IndexFile());
  ix->path_ = path;
  ix->key_length_ = static_cast<int>(k);
  ix->expression_.resize(static_cast<size_t>(l));
  if (l > 0) {
    r = ReadExactAt(*host, fd, ix->expression_.data(), static_cast<size_t>(l), kHeaderSize);
    if (!r.ok()) return Io(path, "read", r);
  }
  ix->keys_.resize(static_cast<size_t>(n * k));
  ix->recnos_.resize(static_cast<size_t>(n));
  // Rounded down to whole entries, so none straddles two reads: with k = 10 an entry takes 14
  // bytes and the buffer 262136, or 18724 entries. Even the longest key leaves room for three.
  std::vector<char> buf(kWriteChunk - kWriteChunk % static_cast<size_t>(k + 4));
  int64_t off = static_cast<int64_t>(kHeaderSize + l);
  size_t done = 0;
  while (done < n) {
    size_t want = std::min<size_t>(buf.size() / (k + 4), static_cast<size_t>(n) - done);
    size_t bytes = want * static_cast<size_t>(k + 4);
    r = ReadExactAt(*host, fd, buf.data(), bytes, off);
    if (!r.ok()) return Io(path, "read", r);
    for (size_t i = 0; i < want; ++i) {
      const char* e = buf.data() + i * (k + 4);
      std::memcpy(ix->keys_.data() + (done + i) * k, e, static_cast<size_t>(k));
      ix->recnos_[done + i] = Get32(e + k);
    }
    done += want;
    off += static_cast<int64_t>(bytes);
  }
  // Each record at most once, in key order. Record numbers far past the
  // number of entries are damage, not records appended since the build.
  uint64_t max_recno = 0;
  for (size_t i = 0; i < n; ++i) {
    uint32_t rec = ix->recnos_[i];
    // Record numbers start at 1; a 0 would index before the start of position_ below.
    if (rec < 1) return Damaged(path);
    max_recno = std::max<uint64_t>(max_recno, rec);
    if (i > 0) {
      int c = CompareBytes(ix->keys_.data() + (i - 1) * k, ix->keys_.data() + i * k,
                           static_cast<size_t>(k));
      // An entry repeated with the same key and number passes this test and is caught by the
      // position check further down.
      if (c > 0 || (c == 0 && ix->recnos_[i - 1] > rec)) return Damaged(path);
    }
  }
  // position_ gets one slot per record number up to the highest, so this also bounds its size.
  // With 100 entries the highest number accepted is 4896.
  if (max_recno > 8 * n + 4096) return Damaged(path);
  ix->position_.assign(static_cast<size_t>(max_recno), 0);
  for (size_t i = 0; i < n; ++i) {
    uint32_t rec = ix->recnos_[i];
    // A slot already filled means the record number occurs twice.
    if (ix->position_[rec - 1] != 0) return Damaged(path);
    ix->position_[rec - 1] = static_cast<uint32_t>(i + 1);
  }
  *out = std::move(ix);
  return Status::Ok();
}

Status IndexFile::Erase(Host* host, const std::string& path) {
  const Status r = host->Unlink(path);
  // Told apart from other failures, so a caller can treat a file that is not there differently
  // from one that cannot be removed.
  if (r.host_error() == HostError::kNotFound)
    return Status::Error(StatusCode::kNotFound, path + " does not exist");
  if (!r.ok()) return Io(path, "erase", r);
  return Status::Ok();
}

// Rebuilds the map from scratch: recnos_ {3, 1} gives position_ {2, 0, 1}, where 0 means record 2
// has no entry. It has to run after every change to recnos_, as an insertion or removal shifts all
// later positions.
void IndexFile::BuildPositions() {
  uint32_t max_recno = 0;
  for (uint32_t rec : recnos_) max_recno = std::max(max_recno, rec);
  position_.assign(max_recno, 0);
  for (size_t i = 0; i < recnos_.size(); ++i) {
    uint32_t rec = recnos_[i];
    if (rec >= 1) position_[rec - 1] = static_cast<uint32_t>(i + 1);
  }
}

void IndexFile::Put(uint32_t recno, std::string_view key) {
  const size_t k = static_cast<size_t>(key_length_);
  std::string fixed(key.substr(0, std::min(k, key.size())));
  fixed.resize(k, ' ');
  size_t old = PositionOf(recno);
  // An unchanged key costs no shifting and does not mark the index dirty, so saving a record whose
  // key fields were untouched causes no file write.
  if (old != kNotFound && std::memcmp(keys_.data() + old * k, fixed.data(), k) == 0) return;
  // The old entry goes first, so the search below sees a sorted list without this record and
  // cannot place it beside its own former key.
  if (old != kNotFound) {
    keys_.erase(keys_.begin() + static_cast<ptrdiff_t>(old * k),
                keys_.begin() + static_cast<ptrdiff_t>((old + 1) * k));
    recnos_.erase(recnos_.begin() + static_cast<ptrdiff_t>(old));
  }
  // After every entry with a smaller key, or an equal key and a smaller record number.
  size_t lo = 0, hi = recnos_.size();
  while (lo < hi) {
    size_t mid = lo + (hi - lo) / 2;
    int c = CompareBytes(keys_.data() + mid * k, fixed.data(), k);
    if (c < 0 || (c == 0 && recnos_[mid] < recno)) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  keys_.insert(keys_.begin() + static_cast<ptrdiff_t>(lo * k), fixed.begin(), fixed.end());
  recnos_.insert(recnos_.begin() + static_cast<ptrdiff_t>(lo), recno);
  BuildPositions();
  dirty_ = true;
}

// Turns the stored pos + 1 back into pos; numbers past the end of the map count as absent.
size_t IndexFile::PositionOf(uint32_t recno) const {
  if (recno < 1 || recno > position_.size() || position_[recno - 1] == 0) return kNotFound;
  return position_[recno - 1] - 1;
}

size_t IndexFile::LowerBound(std::string_view key) const {
  const size_t k = static_cast<size_t>(key_length_);
  // Only the first m bytes decide, so with keys "ADAM", "BOB " and "BOBO" the search for "BOB"
  // gives position 1. A key longer than the index's is compared over the index's length.
  const size_t m = std::min(k, key.size());
  size_t lo = 0, hi = recnos_.size();
  while (lo < hi) {
    size_t mid = lo + (hi - lo) / 2;
    if (CompareBytes(keys_.data() + mid * k, key.data(), m) < 0) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return lo;
}

Status IndexFile::Renumber(Host* host, const std::vector<uint32_t>& new_recno) {
  const size_t k = static_cast<size_t>(key_length_);
  size_t w = 0;
  for (size_t i = 0; i < recnos_.size(); ++i) {
    uint32_t old = recnos_[i];
    // A number beyond the map counts as gone. With new_recno {1, 0, 2}, recnos_ {3, 1, 2} becomes
    // {2, 1}. Equal keys stay in record order only if the new numbers rise with the old ones, as a
    // pack assigns them.
    uint32_t now = old >= 1 && old <= new_recno.size() ? new_recno[old - 1] : 0;
    if (now == 0) continue;
    // Kept entries slide down in place; w never passes i, so no entry is overwritten before it has
    // been read.
    if (w != i) std::memmove(keys_.data() + w * k, keys_.data() + i * k, k);
    recnos_[w++] = now;
  }
  recnos_.resize(w);
  keys_.resize(w * k);
  BuildPositions();
  Status st = Save(host);
  if (st.ok()) dirty_ = false;
  return st;
}

}  // namespace twin
