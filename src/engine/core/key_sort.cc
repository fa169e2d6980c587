#include "engine/core/key_sort.h"

#include <oneapi/tbb/parallel_for.h>
#include <oneapi/tbb/parallel_sort.h>
#include <oneapi/tbb/task_arena.h>

#include <algorithm>
#include <cstring>

#include "engine/core/raw_block.h"

namespace twin {
namespace {

struct Entry {
  uint64_t head;  // key bytes 0 to 7, the first the most significant
  uint32_t next;  // key bytes 8 to 11
  uint32_t row;
};
static_assert(sizeof(Entry) == 16);

// Key bytes [from, from + width) as one number whose order is theirs;
// bytes past the key count as 0, which sorts a shorter key first as the
// full comparison does (every key has the same length, so only keys
// shorter than the entry's bytes have such a tail).
template <typename T>
T BigEndian(const unsigned char* key, size_t key_len, size_t from) {
  T v = 0;
  for (size_t i = 0; i < sizeof(T); ++i) {
    v = static_cast<T>(v << 8) | (from + i < key_len ? key[from + i] : 0u);
  }
  return v;
}

constexpr size_t kEntryBytes = 12;
// Below this many keys one thread sorts them: starting tasks costs more.
constexpr size_t kParallelFrom = 1 << 14;

}  // namespace

std::vector<uint32_t> SortKeys(const char* keys, size_t n, size_t key_len, uint32_t first_row,
                               int threads) {
  RawBlock<Entry> entries(n);  // every entry is filled before the sort
  const auto* base = reinterpret_cast<const unsigned char*>(keys);
  auto fill = [&](size_t lo, size_t hi) {
    for (size_t i = lo; i < hi; ++i) {
      const unsigned char* k = base + i * key_len;
      entries[i] = Entry{BigEndian<uint64_t>(k, key_len, 0), BigEndian<uint32_t>(k, key_len, 8),
                         first_row + static_cast<uint32_t>(i)};
    }
  };
  const size_t rest = key_len > kEntryBytes ? key_len - kEntryBytes : 0;
  auto less = [base, key_len, rest, first_row](const Entry& a, const Entry& b) {
    if (a.head != b.head) return a.head < b.head;
    if (a.next != b.next) return a.next < b.next;
    if (rest > 0) {
      int c = std::memcmp(base + (a.row - first_row) * key_len + kEntryBytes,
                          base + (b.row - first_row) * key_len + kEntryBytes, rest);
      if (c != 0) return c < 0;
    }
    return a.row < b.row;
  };
  std::vector<uint32_t> rows(n);
  if (threads <= 1 || n < kParallelFrom) {
    fill(0, n);
    std::sort(entries.begin(), entries.end(), less);
    for (size_t i = 0; i < n; ++i) rows[i] = entries[i].row;
    return rows;
  }
  tbb::task_arena arena(threads);
  arena.execute([&] {
    tbb::parallel_for(tbb::blocked_range<size_t>(0, n, 4096),
                      [&](const tbb::blocked_range<size_t>& r) { fill(r.begin(), r.end()); });
    // The comparison is a total order (the row decides between equal
    // keys), so the unstable parallel sort gives the one stable order.
    tbb::parallel_sort(entries.begin(), entries.end(), less);
    tbb::parallel_for(tbb::blocked_range<size_t>(0, n, 4096),
                      [&](const tbb::blocked_range<size_t>& r) {
                        for (size_t i = r.begin(); i < r.end(); ++i) rows[i] = entries[i].row;
                      });
  });
  return rows;
}

}  // namespace twin
