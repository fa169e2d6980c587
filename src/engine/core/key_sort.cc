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
// The entries one task looks through for runs to order.
constexpr size_t kChunk = 4096;

bool ByBytes(const Entry& a, const Entry& b) {
  return a.head != b.head ? a.head < b.head : a.next < b.next;
}
bool SameBytes(const Entry& a, const Entry& b) { return a.head == b.head && a.next == b.next; }

// The keys of the entries, by row.
struct KeySource {
  const unsigned char* base;
  size_t key_len;
  uint32_t first_row;

  // Key bytes [from, from + 12) of the entry's row into the entry.
  void Load(Entry& e, size_t from) const {
    const unsigned char* k = base + size_t{e.row - first_row} * key_len;
    e.head = BigEndian<uint64_t>(k, key_len, from);
    e.next = BigEndian<uint32_t>(k, key_len, from + 8);
  }
};

// Orders [first, last), entries that agree on key bytes [0, from), by the
// rest of their keys and then by row: the entries are sorted on the twelve
// key bytes they hold, and every run that agrees on those as well takes
// the next twelve and is sorted again, until the key ends. Each key is
// looked at once for each twelve bytes it shares with another, instead of
// being compared in full at every step of one sort.
void SortRest(Entry* first, Entry* last, size_t from, const KeySource& keys) {
  for (;;) {
    if (last - first < 2) return;
    if (from >= keys.key_len) {
      std::sort(first, last, [](const Entry& a, const Entry& b) { return a.row < b.row; });
      return;
    }
    if (from > 0) {
      for (Entry* e = first; e != last; ++e) keys.Load(*e, from);
    }
    std::sort(first, last, ByBytes);
    from += kEntryBytes;
    // Runs that still agree go on with the next bytes; the longest is left
    // to this loop, so that a table of one key takes no deep recursion.
    Entry* run = first;
    Entry* longest = first;
    Entry* longest_end = first;
    while (run != last) {
      Entry* end = run + 1;
      while (end != last && SameBytes(*end, *run)) ++end;
      if (end - run > longest_end - longest) {
        SortRest(longest, longest_end, from, keys);
        longest = run;
        longest_end = end;
      } else {
        SortRest(run, end, from, keys);
      }
      run = end;
    }
    first = longest;
    last = longest_end;
  }
}

}  // namespace

std::vector<uint32_t> SortKeys(const char* keys, size_t n, size_t key_len, uint32_t first_row,
                               int threads) {
  RawBlock<Entry> entries(n);  // every entry is filled before the sort
  const KeySource source{reinterpret_cast<const unsigned char*>(keys), key_len, first_row};
  auto fill = [&](size_t lo, size_t hi) {
    for (size_t i = lo; i < hi; ++i) {
      entries[i].row = first_row + static_cast<uint32_t>(i);
      source.Load(entries[i], 0);
    }
  };
  std::vector<uint32_t> rows(n);
  if (threads <= 1 || n < kParallelFrom) {
    fill(0, n);
    SortRest(entries.data(), entries.data() + n, 0, source);
    for (size_t i = 0; i < n; ++i) rows[i] = entries[i].row;
    return rows;
  }
  tbb::task_arena arena(threads);
  arena.execute([&] {
    tbb::parallel_for(tbb::blocked_range<size_t>(0, n, 4096),
                      [&](const tbb::blocked_range<size_t>& r) { fill(r.begin(), r.end()); });
    tbb::parallel_sort(entries.begin(), entries.end(), ByBytes);
    // The runs that agree on the first twelve bytes are ordered apart from
    // each other, in parallel. Ordering a run rewrites its entries, so
    // where the runs start is found first: firsts[c] is the first run start
    // at or after chunk c's beginning, and chunk c orders the runs that
    // start before firsts[c + 1] (none when it lies inside one long run).
    Entry* all = entries.data();
    const size_t chunks = (n + kChunk - 1) / kChunk;
    std::vector<size_t> firsts(chunks + 1, n);
    tbb::parallel_for(size_t{0}, chunks, [&](size_t c) {
      size_t i = c * kChunk;
      const size_t end = std::min(n, i + kChunk);
      while (i > 0 && i < end && SameBytes(all[i], all[i - 1])) ++i;
      firsts[c] = i;  // end when no run starts in the chunk
    });
    for (size_t c = chunks; c-- > 0;) {
      if (firsts[c] == std::min(n, (c + 1) * kChunk)) firsts[c] = firsts[c + 1];
    }
    tbb::parallel_for(size_t{0}, chunks, [&](size_t c) {
      for (size_t i = firsts[c]; i < firsts[c + 1];) {
        size_t end = i + 1;
        while (end < n && SameBytes(all[end], all[i])) ++end;
        SortRest(all + i, all + end, kEntryBytes, source);
        i = end;
      }
    });
    tbb::parallel_for(tbb::blocked_range<size_t>(0, n, 4096),
                      [&](const tbb::blocked_range<size_t>& r) {
                        for (size_t i = r.begin(); i < r.end(); ++i) rows[i] = entries[i].row;
                      });
  });
  return rows;
}

}  // namespace twin
