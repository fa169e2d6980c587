/*
 * Tests how two records are scored against each other and classed as duplicates, from single
 * characters up to the final decision. Compare counts equal positions in two texts, PartRows lays
 * the parts of a record into one row and adds up the hits of two rows, and DecidePair turns those
 * hits into a level with list and mark flags, which DupeCounters tallies. PartRows is used in a
 * set order: construct with the design, Resize, Set the rows by index, then Score two of them. The
 * table-driven suites keep inputs and expected result in a case struct, and each TEST_P body runs
 * once per table entry.
 */
#include "engine/core/compare.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/date.h"

namespace twin {
namespace {

// One-character stop text. The cases that pass it write the same character as \xf5 in their
// literals, so those literals have to change if kFillChar does.
const std::string kStop(1, kFillChar);

// --- COMPARE ---------------------------------------------------------------

struct CompareCase {
  // Becomes the suffix of the generated test name, so googletest needs it unique within the suite
  // and made of letters, digits or underscores.
  const char* name;
  std::string a, b;
  // Number of positions asked for. It may exceed either text, in which case the shorter text
  // limits the count, or be zero or negative, which gives 0.
  int64_t n;
  // Only the first character counts: with "C!" the texts "ABC" and "ABC" score 2, because the C at
  // the third position ends the count.
  std::string stop;
  // Either a count of equal positions or an error code such as kCompareEmptyText, since Compare
  // returns both through the same int.
  int want;
};

class CompareTest : public testing::TestWithParam<CompareCase> {};

TEST_P(CompareTest, CountsEqualPositions) {
  const CompareCase& c = GetParam();
  EXPECT_EQ(Compare(c.a, c.b, c.n, c.stop), c.want);
}

// Positions are compared one to one, and a difference does not end the count: "ABCD" against
// "ABXD" gives A, B and D, so 3. A stop character in either text does end it, even where both
// texts hold it: "AB\xf5D" against "AB\xf5E" gives 2. The literals are split after \xf5 because a
// hex escape takes in every hex digit that follows, so an unsplit B, C, D or E would become part
// of the character.
INSTANTIATE_TEST_SUITE_P(
    Cases, CompareTest,
    testing::Values(CompareCase{"OneDifference", "ABCD", "ABXD", 4, "", 3},
                    CompareCase{"CountCutToTheTexts", "ABCD", "ABXD", 9, "", 3},
                    CompareCase{"CountCutToTheShorter", "ABCD", "AB", 4, "", 2},
                    CompareCase{"FewerPositionsThanText", "ABCD", "ABCD", 2, "", 2},
                    CompareCase{"ZeroPositions", "ABCD", "ABCD", 0, "", 0},
                    CompareCase{"NegativePositions", "ABCD", "ABCD", -3, "", 0},
                    CompareCase{"EmptySecondText", "AB", "", 2, "", kCompareEmptyText},
                    CompareCase{"EmptyFirstText", "", "AB", 2, "", kCompareEmptyText},
                    CompareCase{"StopAtFirstPosition",
                                "\xf5"
                                "BC",
                                "ABC", 3, kStop, 0},
                    CompareCase{"StopInSecondText", "ABC",
                                "A\xf5"
                                "C",
                                3, kStop, 1},
                    CompareCase{"OnlyTheStopTextsFirstCharacter", "ABC", "ABC", 3, "C!", 2},
                    CompareCase{"StopCharacterInTheFieldValue",
                                "AB\xf5"
                                "D",
                                "AB\xf5"
                                "E",
                                4, kStop, 2},
                    CompareCase{"CaseIsNotFolded", "abc", "ABC", 3, "", 0}),
    [](const testing::TestParamInfo<CompareCase>& info) { return info.param.name; });

// The argument list must hold exactly four values in the order text, text, number, text. A wrong
// count or a wrong type yields kCompareBadArgs; values are not converted to the type wanted.
TEST(CompareArgs, ArgumentCountAndTypes) {
  Value a = Value::Text("ABCD"), b = Value::Text("ABXD"), n = Value::Number(4);
  Value stop = Value::Text(""), half = Value::Number(2.5),
        date = Value::Date(DayFromCivil(2000, 1, 1));
  const Value* ok[] = {&a, &b, &n, &stop};
  EXPECT_EQ(CompareArgs(ok), 3);
  const Value* three[] = {&a, &b, &n};
  EXPECT_EQ(CompareArgs(three), kCompareBadArgs);
  const Value* five[] = {&a, &b, &n, &stop, &stop};
  EXPECT_EQ(CompareArgs(five), kCompareBadArgs);
  // A text stands in the third place, where the number of positions belongs.
  const Value* number_as_text[] = {&a, &b, &stop, &stop};
  EXPECT_EQ(CompareArgs(number_as_text), kCompareBadArgs);
  // A date is refused as a text even though dates have a comparison text elsewhere in the scoring.
  const Value* date_as_text[] = {&date, &b, &n, &stop};
  EXPECT_EQ(CompareArgs(date_as_text), kCompareBadArgs);
  const Value* stop_not_text[] = {&a, &b, &n, &n};
  EXPECT_EQ(CompareArgs(stop_not_text), kCompareBadArgs);
  // A fractional count is accepted rather than reported as a bad argument; A and B match, which
  // gives 2.
  const Value* fraction[] = {&a, &b, &half, &stop};
  EXPECT_EQ(CompareArgs(fraction), 2);
}

// The code goes in with its minus sign directly after the C, with no padding before or after the
// digits.
TEST(CompareErrorMessage, CodeWithoutBlanks) {
  EXPECT_EQ(CompareErrorMessage(-1), "ERROR C-1: in COMPARE()");
  EXPECT_EQ(CompareErrorMessage(-2), "ERROR C-2: in COMPARE()");
}

// --- Pair scoring ----------------------------------------------------------

// The design of the examples: NAME with 10 checks and ZIP with 5, both from
// their first character; 15 checks in all.
const std::vector<PartSpan> kNameZip = {{1, 10}, {1, 5}};

struct PairCase {
  const char* name;
  std::vector<PartSpan> design;
  // The three flags are, in order, ignore case, ignore spaces and ignore punctuation, as the cases
  // below set them by position.
  IgnoreOptions options;
  // One text per part, in the order of the design.
  std::vector<std::string> orig, dupe;  // comparison texts (CCAST)
  // Sum over all parts, so a mismatch in the name still leaves the 5 hits of an equal ZIP.
  int64_t want_hits;
};

class PairScoreTest : public testing::TestWithParam<PairCase> {};

TEST_P(PairScoreTest, Hits) {
  const PairCase& c = GetParam();
  // The views point into the strings of the test parameter, which outlives the test body, so no
  // text is copied here.
  std::vector<std::string_view> orig(c.orig.begin(), c.orig.end());
  std::vector<std::string_view> dupe(c.dupe.begin(), c.dupe.end());
  PartRows rows(c.design, c.options);
  // Makes room for rows 0 and 1 before Set addresses them by index.
  rows.Resize(2);
  rows.Set(0, orig);
  rows.Set(1, dupe);
  PairScore score = rows.Score(0, 1);
  EXPECT_TRUE(score.ok());
  EXPECT_EQ(score.hits, c.want_hits);
}

// Parts that are equal after normalising score their full length, padding included: SMITH against
// SMITH gives 10, not 5. Unequal parts score only up to the first fill character. JONES against
// JOHNES matches J and O, loses the next three positions to the shift and stops at the sixth, so 2
// + 5 = 7. O'NEIL against ONEIL keeps only the O, so 1 + 5 = 6, while ignoring punctuation makes
// the parts equal and gives 15.
INSTANTIATE_TEST_SUITE_P(
    Cases, PairScoreTest,
    testing::Values(
        PairCase{
            "SameNameSameZip", kNameZip, {}, {"SMITH     ", "12345"}, {"SMITH     ", "12345"}, 15},
        // S, M, T, H match; the fill character at the sixth position ends the count.
        PairCase{
            "OneLetterDiffers", kNameZip, {}, {"SMITH     ", "12345"}, {"SMYTH     ", "12345"}, 9},
        // The first part has a fill character at position 6.
        PairCase{
            "OneLetterLonger", kNameZip, {}, {"SMITH     ", "12345"}, {"SMITHE    ", "12345"}, 10},
        PairCase{"BothBlankScoreAllChecks",
                 kNameZip,
                 {},
                 {"          ", "12345"},
                 {"          ", "12345"},
                 15},
        PairCase{"BlankAgainstNonBlankScoresNothing",
                 kNameZip,
                 {},
                 {"          ", "12345"},
                 {"SMITH     ", "12345"},
                 5},
        // An inserted character shifts the rest and costs the matches behind it.
        PairCase{"InsertedCharacterShifts",
                 kNameZip,
                 {},
                 {"JONES     ", "12345"},
                 {"JOHNES    ", "12345"},
                 7},
        PairCase{"CaseCountsWithoutIgnoreCase",
                 kNameZip,
                 {},
                 {"Smith     ", "12345"},
                 {"SMITH     ", "12345"},
                 6},
        PairCase{"IgnoreCase",
                 kNameZip,
                 {true, false, false},
                 {"Smith     ", "12345"},
                 {"SMITH     ", "12345"},
                 15},
        PairCase{"IgnoreSpaces",
                 kNameZip,
                 {false, true, false},
                 {"MC DONALD ", "12345"},
                 {"MCDONALD  ", "12345"},
                 15},
        PairCase{"IgnorePunctuation",
                 kNameZip,
                 {false, false, true},
                 {"O'NEIL    ", "12-45"},
                 {"ONEIL     ", "1245 "},
                 15},
        PairCase{"PunctuationCountsWithoutTheOption",
                 kNameZip,
                 {},
                 {"O'NEIL    ", "12345"},
                 {"ONEIL     ", "12345"},
                 6},
        // Numbers compare on their comparison text: 1.50 against 1.55 from the
        // full stop (start 2) over three checks.
        PairCase{"NumberWithDecimals", {{2, 3}}, {}, {"1.50"}, {"1.55"}, 2},
        PairCase{"DateComparisonText", {{1, 8}}, {}, {"10/01/93"}, {"10/07/93"}, 7},
        // A part that starts later leaves the earlier characters out of the checks.
        PairCase{"StartSkipsTheBeginning", {{3, 3}}, {}, {"ABCDE"}, {"XXCDE"}, 3}),
    [](const testing::TestParamInfo<PairCase>& info) { return info.param.name; });

// The blank rule "no hit": a part blank in both records scores nothing, its
// checks staying in the total; every other part scores as it always does.
struct BlankRuleCase {
  const char* name;
  std::vector<PartSpan> design;
  IgnoreOptions options;
  std::vector<std::string> orig, dupe;
  // Differs from the default rule only where a part is blank on both sides: blank names with equal
  // ZIPs give 5 here and 15 without the rule.
  int64_t want_hits;
};

class BlankRuleTest : public testing::TestWithParam<BlankRuleCase> {};

TEST_P(BlankRuleTest, Hits) {
  const BlankRuleCase& c = GetParam();
  std::vector<std::string_view> orig(c.orig.begin(), c.orig.end());
  std::vector<std::string_view> dupe(c.dupe.begin(), c.dupe.end());
  // The third argument turns the blank rule on; the suite above leaves it out and so gets full
  // hits for two blank parts.
  PartRows rows(c.design, c.options, /*blank_no_hit=*/true);
  rows.Resize(2);
  rows.Set(0, orig);
  rows.Set(1, dupe);
  const PairScore score = rows.Score(0, 1);
  EXPECT_TRUE(score.ok());
  EXPECT_EQ(score.hits, c.want_hits);
  // The rule must lower the hits only. If it also dropped blank parts from the total, levels
  // derived from that total would shift.
  EXPECT_EQ(rows.total_checks(), PartRows(c.design, c.options).total_checks());
}

// Blankness is judged per part, on the compared stretch and after normalising. "  AB" has leading
// blanks but also a value, so it scores all 4. "ABC" from position 4 has nothing left, so that
// part adds 0 and the hits come from "XY" alone. "- -" is blank only when both spaces and
// punctuation are ignored.
INSTANTIATE_TEST_SUITE_P(
    Cases, BlankRuleTest,
    testing::Values(
        BlankRuleCase{"BothBlankScoreNothing",
                      kNameZip,
                      {},
                      {"          ", "12345"},
                      {"          ", "12345"},
                      5},
        BlankRuleCase{"AllPartsBlankScoreNothing",
                      kNameZip,
                      {},
                      {"          ", "     "},
                      {"          ", "     "},
                      0},
        // An empty text (a number or date field with no value) is as blank
        // as one of blanks.
        BlankRuleCase{
            "EmptyAgainstBlanks", kNameZip, {}, {"", "12345"}, {"          ", "12345"}, 5},
        BlankRuleCase{"BlankAgainstNonBlankScoresNothing",
                      kNameZip,
                      {},
                      {"          ", "12345"},
                      {"SMITH     ", "12345"},
                      5},
        BlankRuleCase{"EqualNonBlankScoresAll",
                      kNameZip,
                      {},
                      {"SMITH     ", "12345"},
                      {"SMITH     ", "12345"},
                      15},
        BlankRuleCase{"LeadingBlanksAreNoValue", {{1, 4}}, {}, {"  AB"}, {"  AB"}, 4},
        // Blank after the normalising the options ask for: punctuation and
        // spaces ignored leave nothing of "- -".
        BlankRuleCase{"BlankOnlyAfterIgnoringPunctuation",
                      kNameZip,
                      {false, true, true},
                      {"- -       ", "12345"},
                      {"          ", "12345"},
                      5},
        BlankRuleCase{"PunctuationKeptIsAValue",
                      kNameZip,
                      {},
                      {"-         ", "12345"},
                      {"-         ", "12345"},
                      15},
        // The compared stretch starts past the text: nothing there in either.
        BlankRuleCase{"StretchPastTheText", {{4, 3}, {1, 2}}, {}, {"ABC", "XY"}, {"ABC", "XY"}, 2},
        BlankRuleCase{"ZeroLengthPart", {{1, 0}, {1, 3}}, {}, {"AB", "XYZ"}, {"CD", "XYZ"}, 3}),
    [](const testing::TestParamInfo<BlankRuleCase>& info) { return info.param.name; });

// Trailing blanks are stored as fill characters and each part takes its full design length, so a
// row is always 15 characters here and the second part begins right after the tenth.
TEST(PartRows, RowsHoldThePartsBackToBack) {
  PartRows rows(kNameZip, {});
  rows.Resize(3);
  std::vector<std::string_view> r = {"SMITH     ", "123  "};
  rows.Set(2, r);
  EXPECT_EQ(rows.total_checks(), 15);
  EXPECT_EQ(rows.Row(2), "SMITH" + std::string(5, kFillChar) + "123" + std::string(2, kFillChar));
  // Rows never set are blank and score as blank parts: equal to each other.
  EXPECT_EQ(rows.Score(0, 1).hits, 15);
  // Both parts of row 0 are blank while those of row 2 are not, so each count ends at its first
  // position.
  EXPECT_EQ(rows.Score(0, 2).hits, 0);
}

// A part of length zero has an empty stretch in both rows, and Compare answers an empty text with
// an error code. Such a part must add nothing and leave ok() true, so the score is the 3 hits of
// the second part, and differing texts such as "AB" and "CD" play no role.
TEST(PartRows, ZeroLengthCheckScoresNothingAndIsNoError) {
  PartRows rows({{1, 0}, {1, 3}}, {});
  rows.Resize(2);
  std::vector<std::string_view> a = {"AB", "XYZ"}, b = {"CD", "XYZ"};
  rows.Set(0, a);
  rows.Set(1, b);
  EXPECT_EQ(rows.total_checks(), 3);
  PairScore score = rows.Score(0, 1);
  EXPECT_TRUE(score.ok());
  EXPECT_EQ(score.hits, 3);
}

TEST(ScoreField, FailedCompareIsNegative) {
  // Parts of different lengths, one empty: never produced by PARSE_STR, but
  // COMPARE's error reaches the caller.
  EXPECT_EQ(ScoreField("", "AB", 2), kCompareEmptyText);
}

// --- Duplicate levels ------------------------------------------------------

struct LevelCase {
  const char* name;
  // Five bounds in the order lowest exact, lowest and highest probable, lowest and highest
  // possible. The ranges include both ends.
  DupeLevels levels;
  int64_t hits;
  DupeLevel want;
};

class LevelTest : public testing::TestWithParam<LevelCase> {};

TEST_P(LevelTest, Classifies) {
  const LevelCase& c = GetParam();
  // Default switches are enough here, since they affect listing and marking but not the level.
  EXPECT_EQ(DecidePair(c.hits, c.levels, {}).level, c.want);
}

// For 15 checks the defaults work out as exact from 15, probable at 14 and possible at 13; 12 and
// below is no duplicate.
const DupeLevels kDefault15 = DefaultDupeLevels(15);
// Exact from 15, probable 12 to 13, possible 10 to 11. A pair with 14 hits falls between two
// ranges and gets no level.
const DupeLevels kGapped = {15, 12, 13, 10, 11};
// Probable reaches into the exact range and possible into the probable.
const DupeLevels kOverlapping = {14, 12, 15, 11, 13};

INSTANTIATE_TEST_SUITE_P(
    Cases, LevelTest,
    testing::Values(LevelCase{"DefaultExact", kDefault15, 15, DupeLevel::kExact},
                    LevelCase{"DefaultProbable", kDefault15, 14, DupeLevel::kProbable},
                    LevelCase{"DefaultPossible", kDefault15, 13, DupeLevel::kPossible},
                    LevelCase{"DefaultBelowPossible", kDefault15, 12, DupeLevel::kNone},
                    LevelCase{"DefaultNameDiffers", kDefault15, 9, DupeLevel::kNone},
                    LevelCase{"GapIsCountedNowhere", kGapped, 14, DupeLevel::kNone},
                    LevelCase{"GappedProbable", kGapped, 12, DupeLevel::kProbable},
                    LevelCase{"GappedPossibleTop", kGapped, 11, DupeLevel::kPossible},
                    LevelCase{"GappedNeverClassified", kGapped, 9, DupeLevel::kNone},
                    LevelCase{"OverlapGoesToExact", kOverlapping, 15, DupeLevel::kExact},
                    LevelCase{"OverlapGoesToProbable", kOverlapping, 13, DupeLevel::kProbable},
                    LevelCase{"OverlapPossible", kOverlapping, 11, DupeLevel::kPossible}),
    [](const testing::TestParamInfo<LevelCase>& info) { return info.param.name; });

// Hits above the total of checks still count as exact, because that class has only a lower bound,
// unlike probable and possible.
TEST(LevelOfHits, ExactHasNoUpperEnd) { EXPECT_EQ(LevelOfHits(99, kDefault15), DupeLevel::kExact); }

// LevelOfHits looks at the ranges alone, and 6 hits reach the exact bound of 5. DecidePair first
// requires the lowest possible bound, here 8, so the same 6 hits end as kNone. The two functions
// agree only while the possible bound is the lowest of the three.
TEST(DecidePair, PossibleLowIsTheGateEvenForHigherClasses) {
  // Levels out of order: the walk classifies nothing below OPOSS_LO.
  DupeLevels odd = {5, 3, 4, 8, 9};
  EXPECT_EQ(LevelOfHits(6, odd), DupeLevel::kExact);
  EXPECT_EQ(DecidePair(6, odd, {}).level, DupeLevel::kNone);
}

// Listing needs both an output, rpt_2_fil or print_rpt, and the switch of the pair's own class.
// Marking depends on the class switch alone and works without any output.
TEST(DecidePair, ListingAndMarking) {
  DupeSwitches file_exact_mark;
  file_exact_mark.rpt_2_fil = true;
  file_exact_mark.prn_exact = true;
  file_exact_mark.mark_exact = true;
  DupeDecision exact = DecidePair(15, kDefault15, file_exact_mark);
  EXPECT_TRUE(exact.list);
  EXPECT_TRUE(exact.mark);
  // The level is still reported when the class is switched off, so counting does not depend on
  // listing or marking.
  DupeDecision probable = DecidePair(14, kDefault15, file_exact_mark);
  EXPECT_EQ(probable.level, DupeLevel::kProbable);
  EXPECT_FALSE(probable.list);
  EXPECT_FALSE(probable.mark);

  // Marking on and listing off: marked, nothing listed.
  DupeSwitches mark_only;
  mark_only.mark_exact = true;
  // Asks for exact pairs to be listed but selects neither file nor printer, so list stays false.
  mark_only.prn_exact = true;
  DupeDecision marked = DecidePair(15, kDefault15, mark_only);
  EXPECT_FALSE(marked.list);
  EXPECT_TRUE(marked.mark);

  DupeSwitches printer_poss;
  printer_poss.print_rpt = true;
  printer_poss.prn_poss = true;
  EXPECT_TRUE(DecidePair(13, kDefault15, printer_poss).list);
  // An exact pair is not listed under the possible switch; a better class does not count as
  // included in a lower one.
  EXPECT_FALSE(DecidePair(15, kDefault15, printer_poss).list);
}

TEST(DupeCounters, CountPairsPerClass) {
  // Three identical records in a row give two exact pairs.
  DupeCounters counters;
  counters.Add(DecidePair(15, kDefault15, {}).level);
  counters.Add(DecidePair(15, kDefault15, {}).level);
  counters.Add(DecidePair(13, kDefault15, {}).level);
  // Two hits give kNone, which Add accepts without changing a counter, so the total stays at 2 + 0
  // + 1 = 3.
  counters.Add(DecidePair(2, kDefault15, {}).level);
  EXPECT_EQ(counters.exact, 2);
  EXPECT_EQ(counters.probable, 0);
  EXPECT_EQ(counters.possible, 1);
  EXPECT_EQ(counters.total(), 3);
}

// The exact text is all capitals while the other two are mixed case, and kNone gives an empty text
// rather than a word.
TEST(DupeClassText, TheListingTexts) {
  EXPECT_EQ(DupeClassText(DupeLevel::kExact), "EXCT");
  EXPECT_EQ(DupeClassText(DupeLevel::kProbable), "Prob");
  EXPECT_EQ(DupeClassText(DupeLevel::kPossible), "Poss");
  EXPECT_EQ(DupeClassText(DupeLevel::kNone), "");
}

}  // namespace
}  // namespace twin
