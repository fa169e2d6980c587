// The pairs of a check of several passes made one set, and the duplicate
// groups they form.
//
// Each pass walks its own key order and hands over its classified pairs in
// that order. A pair of records that several passes find is one pair: it
// keeps the first pass that found it, with that pass's hits and class, and
// counts the passes that found it. The groups are the records joined,
// directly or through others, by the pairs the join rule takes (union-find
// over record numbers), so that records no single key brought together can
// end up in one group. The rule looks at what every pass found: a pair that
// pass 1 found possible and pass 2 exact joins as an exact pair does. A group is numbered by its
// smallest record number; a record in no joined group is a group of one, numbered by itself.
//
// Pure: the run feeds it the walks' pairs and acts on what it gives back.
#ifndef TWIN_ENGINE_CORE_PASS_GROUPS_H_
#define TWIN_ENGINE_CORE_PASS_GROUPS_H_

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "engine/core/compare.h"

namespace twin {

// Which pairs join groups.
enum class PairJoin {
  kExact,      // exact pairs only
  kProbable,   // exact and probable
  kTwoPasses,  // exact, and probable only when two passes found the pair
  kAll,        // every classified pair
};

// Record sets over record numbers 1 to n, each numbered by its smallest
// record.
class RecordGroups {
 public:
  explicit RecordGroups(size_t records);
  void Join(uint32_t a, uint32_t b);
  // The group of record r: its smallest record number.
  uint32_t GroupOf(uint32_t r);
  // The number of records in r's group.
  uint32_t SizeOf(uint32_t r);

 private:
  uint32_t Root(uint32_t r);
  std::vector<uint32_t> parent_;  // index r for record r; 0 unused
  std::vector<uint32_t> size_;    // of a root's set
  std::vector<uint32_t> least_;   // of a root's set
};

struct MergedPair {
  uint32_t orig = 0, dupe = 0;  // as the pass that found it first has them
  DupeLevel level = DupeLevel::kNone;
  int64_t hits = 0;
  int pass = 1;      // 1-based: the first pass that found the pair
  int found_by = 1;  // how many passes found it
  DupeLevel best = DupeLevel::kNone;  // the highest class any pass gave it
};

class PassPairs {
 public:
  // Takes a pair of pass `pass` (1-based; the passes in turn, each in its
  // key order). True when no earlier pass had found it: it is a new pair.
  bool Add(int pass, uint32_t orig, uint32_t dupe, DupeLevel level, int64_t hits);
  // The pairs: pass 1's in its key order, then those only pass 2 found in
  // pass 2's key order, and so on.
  const std::vector<MergedPair>& pairs() const { return pairs_; }
  // Whether the rule joins the groups of this pair.
  static bool Joins(const MergedPair& p, PairJoin rule);
  // The groups of the pairs the rule takes, over records 1 to n.
  RecordGroups Groups(size_t records, PairJoin rule) const;
  // About the memory the pairs take.
  size_t BytesHeld() const {
    return pairs_.capacity() * sizeof(MergedPair) + slots_.capacity() * sizeof(Slot);
  }

 private:
  static uint64_t KeyOf(uint32_t a, uint32_t b) {
    if (a > b) std::swap(a, b);
    return (static_cast<uint64_t>(a) << 32) | b;
  }
  // A place of the index: the pair's key (0: free; record numbers start
  // at 1) and its place in pairs_.
  struct Slot {
    uint64_t key = 0;
    uint32_t at = 0;
  };
  // The index's place for key: where it is, or the free place it would
  // take.
  Slot& Find(uint64_t key);
  // Doubles the index's places and puts every pair in its new place.
  void Grow();
  std::vector<MergedPair> pairs_;
  // The index of pairs_ by key: open addressing with linear probing in a
  // power of two of places, at most half of them taken. One array, no node
  // a pair: a walk hands over its pairs in key order, spread over the
  // whole table, and a node per pair makes every look-up a cache miss.
  std::vector<Slot> slots_;
};

// The records to mark: in each group that the exact pairs alone form (a
// pair any pass found exact), every
// record but the first in pass 1's key order (rank[r]: record r's place in
// it; index 0 unused). Ascending record numbers.
std::vector<uint32_t> RecordsToMark(const std::vector<MergedPair>& pairs,
                                    const std::vector<uint32_t>& rank);

}  // namespace twin

#endif  // TWIN_ENGINE_CORE_PASS_GROUPS_H_
