#include "engine/core/pass_groups.h"

#include <algorithm>
#include <numeric>
#include <utility>

namespace twin {

RecordGroups::RecordGroups(size_t records)
    : parent_(records + 1), size_(records + 1, 1), least_(records + 1) {
  std::iota(parent_.begin(), parent_.end(), uint32_t{0});
  std::iota(least_.begin(), least_.end(), uint32_t{0});
}

uint32_t RecordGroups::Root(uint32_t r) {
  uint32_t root = r;
  while (parent_[root] != root) root = parent_[root];
  // Path compression: every record on the way points at the root.
  while (parent_[r] != root) r = std::exchange(parent_[r], root);
  return root;
}

void RecordGroups::Join(uint32_t a, uint32_t b) {
  a = Root(a);
  b = Root(b);
  if (a == b) return;
  if (size_[a] < size_[b]) std::swap(a, b);
  parent_[b] = a;
  size_[a] += size_[b];
  least_[a] = std::min(least_[a], least_[b]);
}

uint32_t RecordGroups::GroupOf(uint32_t r) { return least_[Root(r)]; }
uint32_t RecordGroups::SizeOf(uint32_t r) { return size_[Root(r)]; }

namespace {

// Exact above probable above possible.
int Rank(DupeLevel l) {
  switch (l) {
    case DupeLevel::kExact:
      return 3;
    case DupeLevel::kProbable:
      return 2;
    case DupeLevel::kPossible:
      return 1;
    case DupeLevel::kNone:
      break;
  }
  return 0;
}

}  // namespace

PassPairs::Slot& PassPairs::Find(uint64_t key) {
  const size_t mask = slots_.size() - 1;
  // The key's bits mixed (a multiplicative hash), so that the pairs of
  // nearby records spread over the places.
  size_t at = static_cast<size_t>((key * 0x9E3779B97F4A7C15ULL) >> 20) & mask;
  while (slots_[at].key != 0 && slots_[at].key != key) at = (at + 1) & mask;
  return slots_[at];
}

void PassPairs::Grow() {
  slots_.assign(std::max<size_t>(1024, slots_.size() * 2), Slot{});
  for (size_t i = 0; i < pairs_.size(); ++i) {
    const uint64_t key = KeyOf(pairs_[i].orig, pairs_[i].dupe);
    Find(key) = Slot{key, static_cast<uint32_t>(i)};
  }
}

bool PassPairs::Add(int pass, uint32_t orig, uint32_t dupe, DupeLevel level, int64_t hits) {
  if (2 * (pairs_.size() + 1) > slots_.size()) Grow();
  const uint64_t key = KeyOf(orig, dupe);
  Slot& slot = Find(key);
  if (slot.key == key) {
    // A walk pairs two records at most once, so each later pass that
    // finds the pair counts once.
    MergedPair& p = pairs_[slot.at];
    if (pass != p.pass) ++p.found_by;
    if (Rank(level) > Rank(p.best)) p.best = level;
    return false;
  }
  MergedPair p;
  p.orig = orig;
  p.dupe = dupe;
  p.level = level;
  p.hits = hits;
  p.pass = pass;
  p.best = level;
  slot = Slot{key, static_cast<uint32_t>(pairs_.size())};
  pairs_.push_back(p);
  return true;
}

bool PassPairs::Joins(const MergedPair& p, PairJoin rule) {
  switch (rule) {
    case PairJoin::kExact:
      return p.best == DupeLevel::kExact;
    case PairJoin::kProbable:
      return p.best == DupeLevel::kExact || p.best == DupeLevel::kProbable;
    case PairJoin::kTwoPasses:
      return p.best == DupeLevel::kExact || (p.best == DupeLevel::kProbable && p.found_by >= 2);
    case PairJoin::kAll:
      return p.best != DupeLevel::kNone;
  }
  return false;
}

RecordGroups PassPairs::Groups(size_t records, PairJoin rule) const {
  RecordGroups groups(records);
  for (const MergedPair& p : pairs_) {
    if (Joins(p, rule)) groups.Join(p.orig, p.dupe);
  }
  return groups;
}

std::vector<uint32_t> RecordsToMark(const std::vector<MergedPair>& pairs,
                                    const std::vector<uint32_t>& rank) {
  const size_t n = rank.empty() ? 0 : rank.size() - 1;
  RecordGroups groups(n);
  std::vector<uint8_t> in_pair(n + 1, 0);
  for (const MergedPair& p : pairs) {
    if (p.best != DupeLevel::kExact) continue;
    groups.Join(p.orig, p.dupe);
    in_pair[p.orig] = in_pair[p.dupe] = 1;
  }
  // The record of each group that stands first in pass 1's key order,
  // by the group's number.
  std::vector<uint32_t> first(n + 1, 0);  // index g: group g's first record; 0 none yet
  for (uint32_t r = 1; r <= n; ++r) {
    if (!in_pair[r]) continue;
    uint32_t& f = first[groups.GroupOf(r)];
    if (f == 0 || rank[r] < rank[f]) f = r;
  }
  std::vector<uint32_t> marks;
  for (uint32_t r = 1; r <= n; ++r) {
    if (in_pair[r] && first[groups.GroupOf(r)] != r) marks.push_back(r);
  }
  return marks;
}

}  // namespace twin
