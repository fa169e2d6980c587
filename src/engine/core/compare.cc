/*
 * Scores how alike two records are, character by character, and turns the total into a duplicate
 * level and what is to be done with the pair. PartRows cuts each record's field texts into parts
 * of fixed width and keeps them as one row; Score then compares two rows part by part through
 * ScoreField and adds up the hits. DecidePair takes such a total with the level ranges and
 * switches. Rows must be sized before they are written, and written before they are scored.
 * CompareArgs leads expression calls to the same Compare.
 */
#include "engine/core/compare.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <utility>

namespace twin {

int Compare(std::string_view text1, std::string_view text2, int64_t n, std::string_view stop) {
  if (text1.empty() || text2.empty()) return kCompareEmptyText;
  // A count of zero or less compares nothing and gives 0, while an empty text has already given
  // its own code.
  size_t limit = n > 0 ? static_cast<size_t>(n) : 0;
  size_t shorter = text1.size() < text2.size() ? text1.size() : text2.size();
  if (shorter < limit) limit = shorter;
  int count = 0;
  if (stop.empty()) {
    for (size_t i = 0; i < limit; ++i) count += text1[i] == text2[i];
    return count;
  }
  const char stop_char = stop[0];
  for (size_t i = 0; i < limit; ++i) {
    char a = text1[i], b = text2[i];
    // The stop character ends the count in either text, even where both have it: with stop "*",
    // "AB*D" against "AB*D" gives 2.
    if (a == stop_char || b == stop_char) return count;
    count += a == b;
  }
  return count;
}

int CompareArgs(std::span<const Value* const> args) {
  if (args.size() != 4) return kCompareBadArgs;
  for (const Value* v : args) {
    if (v == nullptr) return kCompareBadArgs;
  }
  if (!args[0]->is_text() || !args[1]->is_text() || !args[2]->is_number() || !args[3]->is_text()) {
    return kCompareBadArgs;
  }
  double n = args[2]->number();
  int64_t whole = 0;
  // Fractions are dropped, so 2.7 compares 2 characters; anything below 1, and NaN, leaves 0. The
  // cap comes before the cast because converting a double beyond the int64_t range is undefined.
  if (n >= 1.0) whole = n >= 9.0e18 ? INT64_MAX : static_cast<int64_t>(std::floor(n));
  return Compare(args[0]->text(), args[1]->text(), whole, args[3]->text());
}

std::string CompareErrorMessage(int code) {
  return "ERROR C" + std::to_string(code) + ": in COMPARE()";
}

int ScoreField(std::string_view orig_part, std::string_view dupe_part, int chk_len) {
  // Equal parts earn the full length, fill included: with chk_len 5, two parts of "AB" plus three
  // fills score 5, but "AB" against "AC", filled alike, scores 1, since Compare stops at the fill.
  if (orig_part == dupe_part) return chk_len > 0 ? chk_len : 0;
  return Compare(orig_part, dupe_part, chk_len, std::string_view(&kFillChar, 1));
}

bool IsBlankPart(std::string_view part) {
  for (char c : part) {
    if (c != kFillChar) return false;
  }
  return true;
}

PartRows::PartRows(std::vector<PartSpan> design, const IgnoreOptions& options, bool blank_no_hit)
    : design_(std::move(design)), options_(options), blank_no_hit_(blank_no_hit) {
  for (PartSpan& d : design_) {
    if (d.chk_len < 0) d.chk_len = 0;  // a part of no characters
    row_len_ += d.chk_len;
  }
}

void PartRows::Resize(size_t count) {
  rows_ = count;
  data_.resize(count * static_cast<size_t>(row_len_), kFillChar);  // a blank part
}

void PartRows::ResizeForWriting(size_t count) {
  rows_ = count;
  // No fill is asked for here, so each new row needs Set or SetBytes before it is read.
  data_.resize(count * static_cast<size_t>(row_len_));
}

void PartRows::Set(size_t row, std::span<const std::string_view> ccast) {
  // Each row is its own bytes of the block: writing one touches no other.
  char* out = data_.data() + row * static_cast<size_t>(row_len_);
  for (size_t i = 0; i < design_.size(); ++i) {
    // A field missing from ccast counts as empty text, and its part still takes its full width,
    // which keeps later parts at the same offset in every row.
    std::string_view text = i < ccast.size() ? ccast[i] : std::string_view();
    ParseStrTo(text, design_[i].chk_strt, design_[i].chk_len, options_, out);
    out += design_[i].chk_len;
  }
}

std::string_view PartRows::Row(size_t row) const {
  // The view points into data_, so a later resize can leave it dangling.
  return std::string_view(data_.data() + row * static_cast<size_t>(row_len_),
                          static_cast<size_t>(row_len_));
}

void PartRows::SetBytes(size_t row, const char* bytes) {
  std::copy(bytes, bytes + row_len_, data_.data() + row * static_cast<size_t>(row_len_));
}

PairScore PartRows::Score(size_t a, size_t b) const {
  PairScore score;
  std::string_view ra = Row(a), rb = Row(b);
  size_t at = 0;
  for (size_t i = 0; i < design_.size(); ++i) {
    size_t len = static_cast<size_t>(design_[i].chk_len);
    const std::string_view pa = ra.substr(at, len), pb = rb.substr(at, len);
    int hits = ScoreField(pa, pb, design_[i].chk_len);
    // Only equal parts score every check; two blank ones are equal.
    if (blank_no_hit_ && hits == design_[i].chk_len && IsBlankPart(pa)) hits = 0;
    if (hits < 0) {
      // The hits of the parts before the failing one stay in the score, so error has to be looked
      // at first.
      score.error = hits;
      score.error_field = static_cast<int>(i);
      return score;
    }
    score.hits += hits;
    at += len;
  }
  return score;
}

std::string_view DupeClassText(DupeLevel level) {
  switch (level) {
    case DupeLevel::kExact:
      return "EXCT";
    case DupeLevel::kProbable:
      return "Prob";
    case DupeLevel::kPossible:
      return "Poss";
    case DupeLevel::kNone:
      break;
  }
  return std::string_view();
}

DupeLevels DefaultDupeLevels(int64_t total_checks) {
  DupeLevels levels;
  levels.exact_lo = total_checks;
  // With 20 checks, 20 hits are exact, 19 probable and 18 possible.
  levels.prob_lo = levels.prob_hi = total_checks - 1;
  levels.poss_lo = levels.poss_hi = total_checks - 2;
  return levels;
}

DupeLevel LevelOfHits(int64_t hits, const DupeLevels& levels) {
  // The first range that fits wins where ranges overlap; hits in a gap between them give kNone.
  if (hits >= levels.exact_lo) return DupeLevel::kExact;
  if (levels.prob_lo <= hits && hits <= levels.prob_hi) return DupeLevel::kProbable;
  if (levels.poss_lo <= hits && hits <= levels.poss_hi) return DupeLevel::kPossible;
  return DupeLevel::kNone;
}

bool SelectedForListing(DupeLevel level, const DupeSwitches& switches) {
  switch (level) {
    case DupeLevel::kExact:
      return switches.prn_exact;
    case DupeLevel::kProbable:
      return switches.prn_prob;
    case DupeLevel::kPossible:
      return switches.prn_poss;
    case DupeLevel::kNone:
      break;
  }
  return false;
}

DupeDecision DecidePair(int64_t hits, const DupeLevels& levels, const DupeSwitches& switches) {
  DupeDecision decision;
  if (!ReachesPossibleLow(hits, levels)) return decision;
  decision.level = LevelOfHits(hits, levels);
  decision.selected = SelectedForListing(decision.level, switches);
  // Marking depends on mark_exact alone, so an exact pair can be marked though prn_exact keeps it
  // off the listing.
  decision.mark = decision.level == DupeLevel::kExact && switches.mark_exact;
  decision.list = decision.selected && (switches.print_rpt || switches.rpt_2_fil);
  return decision;
}

void DupeCounters::Add(DupeLevel level) {
  switch (level) {
    case DupeLevel::kExact:
      ++exact;
      break;
    case DupeLevel::kProbable:
      ++probable;
      break;
    case DupeLevel::kPossible:
      ++possible;
      break;
    case DupeLevel::kNone:
      break;
  }
}

}  // namespace twin
