// Judging one pair of neighbouring records: the compared parts of the picked
// fields matched position by position (COMPARE), the hits added up over the
// fields, and the total classified as an exact, probable or possible
// duplicate (DUPE_LVL).
//
// Pure: the caller reads the two records' comparison texts (CCAST) and acts
// on the decision (counts, listing, deletion mark).
#ifndef TWIN_ENGINE_CORE_COMPARE_H_
#define TWIN_ENGINE_CORE_COMPARE_H_

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/normalise.h"
#include "engine/core/raw_block.h"
#include "platform/core/value.h"

namespace twin {

// Results of COMPARE below 0.
inline constexpr int kCompareEmptyText = -1;  // text 1 or text 2 is empty
inline constexpr int kCompareBadArgs = -2;    // not text, text, number, text

// COMPARE: the number of positions, among the first n, at which the two
// texts hold the same byte. n is cut to the shorter text. When stop is not
// empty its first character is the stop character: the count ends at the
// first position where either text holds it. -1 when a text is empty.
int Compare(std::string_view text1, std::string_view text2, int64_t n, std::string_view stop);

// COMPARE as the expression language calls it: exactly four arguments of
// the types text, text, number, text, else -2. A fractional n counts its
// whole positions.
int CompareArgs(std::span<const Value* const> args);

// The message shown when COMPARE fails: "ERROR C-1: in COMPARE()".
std::string CompareErrorMessage(int code);

// Where a picked field's compared part lies: CHK_STRT and CHK_LEN.
struct PartSpan {
  int chk_strt = 1;
  int chk_len = 0;
};

// The hits of one field: all chk_len checks when the two parts are exactly
// equal (both blank included), else COMPARE of the parts over chk_len
// positions with the fill character as stop. Negative when COMPARE fails.
int ScoreField(std::string_view orig_part, std::string_view dupe_part, int chk_len);

// Whether a compared part is blank: empty, or nothing but the fill
// character (PARSE_STR turns a part's blanks, after the normalising the
// options ask for, into fill characters).
bool IsBlankPart(std::string_view part);

// Result of scoring a pair.
struct PairScore {
  int64_t hits = 0;      // NUM_HITS: the hits of the fields scored
  int error = 0;         // 0, or COMPARE's negative result that stopped the scoring
  int error_field = -1;  // 0-based field whose COMPARE failed
  bool ok() const { return error == 0; }
};

// The compared parts of many records in one flat block, for a walk that
// cuts every record once, while the table is read in one pass, instead of
// reading the pair's fields again: row r holds the parts of its picked
// fields back to back, total_checks() bytes.
//
// A part that is blank in both records scores all its checks as hits,
// unless blank_no_hit is set: then it scores none, its checks staying in
// the total, so that two records that agree only on being empty do not
// count as alike there.
class PartRows {
 public:
  PartRows(std::vector<PartSpan> design, const IgnoreOptions& options, bool blank_no_hit = false);

  int64_t total_checks() const { return row_len_; }
  size_t rows() const { return rows_; }

  // Makes room for rows 0 to count - 1; new rows hold blank parts (all fill).
  void Resize(size_t count);
  // The same, leaving the new rows' bytes unset: each must be Set before
  // it is read.
  void ResizeForWriting(size_t count);
  // Cuts the parts of row from the record's comparison texts (CCAST), one
  // per picked field in design order.
  // The parts are cut straight into the row, so builders of different rows
  // share nothing but the rows' block.
  void Set(size_t row, std::span<const std::string_view> ccast);
  std::string_view Row(size_t row) const;
  // Puts a row's bytes back as Row gave them (total_checks() bytes).
  void SetBytes(size_t row, const char* bytes);

  // Scores row a (the first record) against row b.
  PairScore Score(size_t a, size_t b) const;

 private:
  std::vector<PartSpan> design_;
  IgnoreOptions options_;
  bool blank_no_hit_ = false;
  int64_t row_len_ = 0;
  size_t rows_ = 0;
  RawBlock<char> data_;
};

// The classes of a pair.
enum class DupeLevel { kNone, kExact, kProbable, kPossible };

// "EXCT", "Prob", "Poss", or the empty text for kNone.
std::string_view DupeClassText(DupeLevel level);

// The hit ranges of the classes, both ends included (OEXACT_LO, OPROB_LO,
// OPROB_HI, OPOSS_LO, OPOSS_HI).
struct DupeLevels {
  int64_t exact_lo = 0;
  int64_t prob_lo = 0, prob_hi = 0;
  int64_t poss_lo = 0, poss_hi = 0;
};

// The default levels for a design of total checks: exact from the total,
// probable and possible at the total minus 1 and minus 2.
DupeLevels DefaultDupeLevels(int64_t total_checks);

// DUPE_LVL's test: the first that holds of exact (hits >= exact_lo),
// probable, possible decides, so overlapping ranges go to the higher class
// and hits in a gap between ranges are no class.
DupeLevel LevelOfHits(int64_t hits, const DupeLevels& levels);

// Whether the walk classifies the pair at all: hits >= poss_lo.
inline bool ReachesPossibleLow(int64_t hits, const DupeLevels& levels) {
  return hits >= levels.poss_lo;
}

// The switches that decide what happens to a classified pair.
struct DupeSwitches {
  bool print_rpt = false;   // OPRINT_RPT
  bool rpt_2_fil = false;   // ORPT_2_FIL
  bool prn_exact = false;   // OPRN_EXACT
  bool prn_prob = false;    // OPRN_PROB
  bool prn_poss = false;    // OPRN_POSS
  bool mark_exact = false;  // OMARK_EXAC
};

// Whether pairs of a class are chosen for listing (its PRN_ switch).
bool SelectedForListing(DupeLevel level, const DupeSwitches& switches);

// What to do with one pair after scoring.
struct DupeDecision {
  DupeLevel level = DupeLevel::kNone;
  bool selected = false;  // the class is chosen for listing (its PRN_ switch)
  bool list = false;      // write the pair to the listing: selected, and a listing is wanted
  bool mark = false;      // put the deletion mark on the second record, unless it has it already
};

// The whole decision of the walk for a scored pair: nothing below poss_lo,
// else DUPE_LVL's class, listed when a listing is wanted and the class is
// chosen for it, marked when exact and marking is on.
DupeDecision DecidePair(int64_t hits, const DupeLevels& levels, const DupeSwitches& switches);

// The pairs counted per class in one run (EXCTCNT, PROBCNT, POSSCNT).
struct DupeCounters {
  int64_t exact = 0, probable = 0, possible = 0;
  void Add(DupeLevel level);
  int64_t total() const { return exact + probable + possible; }
};

}  // namespace twin

#endif  // TWIN_ENGINE_CORE_COMPARE_H_
