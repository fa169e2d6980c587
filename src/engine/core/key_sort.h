// The order of a check: records sorted by their fixed-length keys, bytes
// compared as unsigned, equal keys in record order, on as many threads as
// the run may use.
//
// Each key's first twelve bytes go into a 16-byte sort entry with the
// record's row, so that comparisons touch only the entries; keys that agree
// there take their next twelve bytes into the entries and are sorted again
// among themselves, and so on to the key's end.
#ifndef TWIN_ENGINE_CORE_KEY_SORT_H_
#define TWIN_ENGINE_CORE_KEY_SORT_H_

#include <cstddef>
#include <cstdint>
#include <vector>

namespace twin {

// keys holds n keys of key_len bytes one after the other; key i belongs to
// row first_row + i. Returns the rows in key order. threads < 1 counts as 1.
std::vector<uint32_t> SortKeys(const char* keys, size_t n, size_t key_len, uint32_t first_row,
                               int threads);

}  // namespace twin

#endif  // TWIN_ENGINE_CORE_KEY_SORT_H_
