/*
 * Checks the trimming, cutting, padding, upper-casing, date, array, search and fitting functions
 * against literal expected results. Functions with many small variations run as parameterised
 * suites: a case struct holds inputs and expected results, a TEST_P body compares them, and an
 * INSTANTIATE block supplies the rows. One-off limits, arrays and sequences of calls are plain
 * TESTs. The tests share no changing state, so their order does not matter.
 */
#include "util/string_fn.h"

#include <gtest/gtest.h>

#include "platform/core/date.h"

namespace twin {
namespace {

// Blanks are written as "." in the case tables below, as they are easier to
// count; Dots() turns them back into blanks.
std::string Dots(std::string s) {
  // The loop edits the by-value copy, so the case row stays as written. Each dot is converted, so
  // a row passed through here cannot contain a real full stop.
  for (char& c : s) {
    if (c == '.') c = ' ';
  }
  return s;
}

// text and trimmed are in dot notation. name becomes part of the test's name, so googletest needs
// it unique within the suite and made of letters, digits and underscores.
struct TrimCase {
  std::string name;
  std::string text;
  std::string trimmed;
};

class AlltrimTest : public ::testing::TestWithParam<TrimCase> {};

TEST_P(AlltrimTest, TrimsBlanksOnly) {
  EXPECT_EQ(ALLTRIM(Dots(GetParam().text)), Dots(GetParam().trimmed));
  // The expected length can be taken without Dots(), which swaps one byte for one byte: "A.B"
  // counts 3 either way.
  EXPECT_EQ(ALLTRIMLEN(Dots(GetParam().text)), static_cast<int>(GetParam().trimmed.size()));
}

INSTANTIATE_TEST_SUITE_P(Texts, AlltrimTest,
                         ::testing::Values(TrimCase{"BothSidesInnerKept", "..A.B..", "A.B"},
                                           TrimCase{"AllBlanks", "...", ""},
                                           TrimCase{"Empty", "", ""},
                                           TrimCase{"NothingToTrim", "AB", "AB"},
                                           TrimCase{"TabIsNotABlank", "\tA\t", "\tA\t"}),
                         [](const ::testing::TestParamInfo<TrimCase>& info) {
                           return info.param.name;
                         });

TEST(StringFn, TrimTakesOnlyTrailingBlanks) {
  EXPECT_EQ(TRIM("  A B  "), "  A B");
  EXPECT_EQ(TRIM("   "), "");
  EXPECT_EQ(TRIM(""), "");
  EXPECT_EQ(TRIM("A\t"), "A\t");
}

TEST(StringFn, AlltrimKeepsNulBytes) {
  // The explicit length 4 is needed because the literal alone would end at the NUL, leaving one
  // blank. Both outer blanks go, so the two bytes NUL and 'A' remain.
  std::string text(" \0A ", 4);
  EXPECT_EQ(ALLTRIM(text), std::string("\0A", 2));
}

// left and right are the results expected for the same count, both taken from "ABCDE".
struct CutCase {
  std::string name;
  int64_t count;
  std::string left;
  std::string right;
};

class LeftRightTest : public ::testing::TestWithParam<CutCase> {};

TEST_P(LeftRightTest, Cuts) {
  EXPECT_EQ(LEFT("ABCDE", GetParam().count), GetParam().left);
  EXPECT_EQ(RIGHT("ABCDE", GetParam().count), GetParam().right);
}

// A count of -1 must give the whole text, just like 9, which exceeds the length. This differs from
// UNTRIM below, where a negative width gives an empty text.
INSTANTIATE_TEST_SUITE_P(Counts, LeftRightTest,
                         ::testing::Values(CutCase{"Two", 2, "AB", "DE"},
                                           CutCase{"MoreThanLength", 9, "ABCDE", "ABCDE"},
                                           CutCase{"Length", 5, "ABCDE", "ABCDE"},
                                           CutCase{"NegativeIsVeryLarge", -1, "ABCDE", "ABCDE"},
                                           CutCase{"Zero", 0, "", ""}),
                         [](const ::testing::TestParamInfo<CutCase>& info) {
                           return info.param.name;
                         });

// Only text and result use dot notation; pad is passed as written. std::nullopt means no pad is
// given, which is kept apart from an empty pad.
struct UntrimCase {
  std::string name;
  std::string text;
  int64_t width;
  std::optional<std::string> pad;
  std::string result;
};

class UntrimTest : public ::testing::TestWithParam<UntrimCase> {};

TEST_P(UntrimTest, CutsOrPads) {
  const UntrimCase& c = GetParam();
  // The view borrows the string inside the case, which outlives the call. Filling it from a
  // temporary copy would leave it dangling.
  std::optional<std::string_view> pad;
  if (c.pad) pad = *c.pad;
  EXPECT_EQ(UNTRIM(Dots(c.text), c.width, pad), Dots(c.result));
}

// The text's own trailing blanks count towards the width: "A.." at width 5 gets only two stars.
// The NUL pad is built with std::string(1, '\0') because the literal "\0" would convert to an
// empty string and repeat the case before it.
INSTANTIATE_TEST_SUITE_P(
    Widths, UntrimTest,
    ::testing::Values(UntrimCase{"PadsWithBlanks", "ABC", 5, std::nullopt, "ABC.."},
                      UntrimCase{"Cuts", "ABC", 2, std::nullopt, "AB"},
                      UntrimCase{"NegativeWidthIsEmpty", "ABC", -4, std::nullopt, ""},
                      UntrimCase{"PadCharacter", "ABC", 5, "*", "ABC**"},
                      UntrimCase{"InnerBlankKept", "A.B", 5, "*", "A.B**"},
                      UntrimCase{"OwnTrailingBlanksKept", "A..", 5, "*", "A..**"},
                      UntrimCase{"EmptyPadIsBlank", "A", 3, "", "A.."},
                      UntrimCase{"NulPadIsBlank", "A", 3, std::string(1, '\0'), "A.."},
                      UntrimCase{"OnlyFirstPadCharacter", "A", 3, "xy", "Axx"}),
    [](const ::testing::TestParamInfo<UntrimCase>& info) { return info.param.name; });

TEST(StringFn, UntrimNeverMakesATextLongerThanTheRunTimeHolds) {
  // The shift is done in int64_t because 2^40 does not fit a 32-bit int. The result must be
  // exactly kMaxTextLength long, neither empty nor the width asked for.
  EXPECT_EQ(UNTRIM("A", int64_t{1} << 40).size(), static_cast<size_t>(kMaxTextLength));
}

struct PadCase {
  std::string name;
  std::string text;
  std::string pad;
  std::string lead;
  std::string trail;
};

class LeadTrailTest : public ::testing::TestWithParam<PadCase> {};

TEST_P(LeadTrailTest, ReplacesOuterBlanks) {
  const PadCase& c = GetParam();
  EXPECT_EQ(LEADCHAR(Dots(c.text), c.pad), Dots(c.lead));
  EXPECT_EQ(TRAILCHAR(Dots(c.text), c.pad), Dots(c.trail));
}

// In an all-blank text each blank is both leading and trailing, so both functions replace all
// five. An empty pad leaves the blanks alone and does not delete them.
INSTANTIATE_TEST_SUITE_P(
    Texts, LeadTrailTest,
    ::testing::Values(PadCase{"LeadingZeros", "...42", "0", "00042", "...42"},
                      PadCase{"AllBlanks", ".....", "0", "00000", "00000"},
                      PadCase{"InnerBlankStays", "4.2", "0", "4.2", "4.2"},
                      PadCase{"EmptyPadChangesNothing", "..4..", "", "..4..", "..4.."},
                      PadCase{"EmptyText", "", "0", "", ""},
                      PadCase{"TrailingOnly", "AB..", "*", "AB..", "AB**"}),
    [](const ::testing::TestParamInfo<PadCase>& info) { return info.param.name; });

TEST(StringFn, TrailcharWithTheFillCharacterMarksTheEnd) {
  // 245 is above the range of a signed char, so the cast is needed to get the single byte with
  // that value.
  std::string fill(1, static_cast<char>(245));
  EXPECT_EQ(TRAILCHAR("AB  ", fill), "AB" + fill + fill);
  EXPECT_EQ(TRAILCHAR("A B", fill), "A B");
}

TEST(StringFn, UpperTouchesOnlyAToZ) {
  EXPECT_EQ(_UPPER("abc-xyz"), "ABC-XYZ");
  EXPECT_EQ(_UPPER(""), "");
  std::string cp437 = "\x81\x84\x94{`";  // u-umlaut, a-umlaut, o-umlaut and the neighbours of a-z
  // '`' and '{' sit directly below 'a' and above 'z'. A range check off by one at either end would
  // turn them into '@' or '['.
  EXPECT_EQ(_UPPER(cp437), cp437);
  EXPECT_EQ(_UPPER("MiXeD 123"), "MIXED 123");
}

struct DateCase {
  std::string name;
  int year, month, day;
  std::string words;
};

class DtowTest : public ::testing::TestWithParam<DateCase> {};

TEST_P(DtowTest, WritesTheDateOut) {
  const DateCase& c = GetParam();
  EXPECT_EQ(DTOW(Value::Date(DayFromCivil(c.year, c.month, c.day))), c.words);
}

INSTANTIATE_TEST_SUITE_P(
    Dates, DtowTest,
    ::testing::Values(DateCase{"DayWithoutLeadingZero", 1993, 10, 1, "October 1, 1993"},
                      DateCase{"TwoDigitDay", 1991, 12, 25, "December 25, 1991"},
                      DateCase{"July", 1992, 7, 9, "July 9, 1992"},
                      DateCase{"January", 2000, 1, 31, "January 31, 2000"},
                      DateCase{"LeapDay", 2024, 2, 29, "February 29, 2024"}),
    [](const ::testing::TestParamInfo<DateCase>& info) { return info.param.name; });

TEST(StringFn, DtowOfTheEmptyDateIsEmpty) {
  // Day number 0 is the empty date. The text on the next line spells a date in digits, yet gives
  // an empty result because it is not a date value.
  EXPECT_EQ(DTOW(Value::Date(0)), "");
  EXPECT_EQ(DTOW(Value::Text("19920709")), "");
}

TEST(StringFn, AlenCountsElementsThatHoldAValue) {
  // Elements 1 and 3 stay default-constructed and are not counted. Zero and false do count as
  // values, hence 3.
  std::vector<Value> a(5);
  a[0] = Value::Text("x");
  a[2] = Value::Number(0);
  a[4] = Value::Logical(false);
  EXPECT_EQ(ALEN(a), 3);
  EXPECT_EQ(ALEN({}), 0);
}

TEST(StringFn, AmaxstrlenCountsUpToTheFirstNul) {
  EXPECT_EQ(AMAXSTRLEN({Value::Text("ab"), Value::Text("abcd"), Value::Text("")}), 4);
  // The first text is 7 bytes long but counts as 2, up to its NUL, so "abc" sets the maximum of 3.
  EXPECT_EQ(AMAXSTRLEN({Value::Text(std::string("ab\0cdef", 7)), Value::Text("abc")}), 3);
  EXPECT_EQ(AMAXSTRLEN({Value(), Value::Number(12345)}), 0);
  EXPECT_EQ(AMAXSTRLEN({}), 0);
}

TEST(StringFn, TotalAndAverage) {
  std::vector<Value> a = {Value::Number(4), Value::Number(4), Value::Number(2)};
  EXPECT_DOUBLE_EQ(ATOTAL(a), 10.0);
  EXPECT_DOUBLE_EQ(AAVERAGE(a), 10.0 / 3.0);
  EXPECT_EQ(ATOTAL({}), 0.0);
  // The average of no elements is defined as 0; a plain 0.0 / 0 would give NaN, which never
  // compares equal.
  EXPECT_EQ(AAVERAGE({}), 0.0);
}

TEST(StringFn, AverageCountsUnsetAndNonNumericElements) {
  std::vector<Value> a = {Value::Number(6), Value(), Value::Text("9")};
  EXPECT_DOUBLE_EQ(ATOTAL(a), 6.0);
  // The divisor is the element count: 6 / 3 = 2. The text "9" adds nothing to the total but still
  // counts as an element.
  EXPECT_DOUBLE_EQ(AAVERAGE(a), 2.0);
  EXPECT_EQ(AAVERAGE({Value::Number(3), Value::Number(-3)}), 0.0);
}

TEST(StringFn, AinsShiftsDownAndDropsTheLast) {
  std::vector<Value> a = {Value::Text("a"), Value::Text("b"), Value::Text("c")};
  // Positions start at 1, so this opens a[0], moves "a" and "b" down and loses "c"; the size stays
  // 3.
  AINS(&a, 1);
  ASSERT_EQ(a.size(), 3u);
  EXPECT_TRUE(a[0].is_undefined());
  EXPECT_EQ(a[1], Value::Text("a"));
  EXPECT_EQ(a[2], Value::Text("b"));
  AINS(&a, 3);
  EXPECT_TRUE(a[2].is_undefined());
  // Positions 0 and 4 lie just outside 1 to 3, so both calls must leave the array equal to this
  // copy.
  std::vector<Value> before = a;
  AINS(&a, 0);
  AINS(&a, 4);
  EXPECT_EQ(a, before);
}

TEST(StringFn, RatFindsTheLastOccurrence) {
  // Positions start at 1 and 0 means not found. Each doubled backslash is one character, so the
  // second one stands at 6. Matches may overlap: "AA" is last found in "AAA" at 2.
  EXPECT_EQ(RAT("\\", "\\DATA\\OLD"), 6);
  EXPECT_EQ(RAT("\\", "DATA"), 0);
  EXPECT_EQ(RAT("", "DATA"), 0);
  EXPECT_EQ(RAT("AA", "AAA"), 2);
  EXPECT_EQ(RAT("ABCD", "ABC"), 0);
}

TEST(FitEnd, KeepsWhatFitsElseTheEndAfterDots) {
  EXPECT_EQ(FitEnd("C:\\REPORT.TXT", 13), "C:\\REPORT.TXT");
  // The dots count towards the limit: 13 - 3 leaves the last 10 characters, "REPORT.TXT". The
  // 13-character path above fits exactly and stays whole.
  EXPECT_EQ(FitEnd("C:\\WORK\\REPORT.TXT", 13), "...REPORT.TXT");
  EXPECT_EQ(FitEnd("ABCDEFGH", 4), "...H");
  EXPECT_EQ(FitEnd("", 4), "");
}

TEST(FitCut, KeepsWhatFitsElseTheBeginningEndedByTilde) {
  EXPECT_EQ(FitCut("C:\\WORK", 7), "C:\\WORK");
  // The tilde takes one of the 7 places, so 6 characters are kept. At width 1 only the tilde is
  // left.
  EXPECT_EQ(FitCut("C:\\WORK\\DATA", 7), "C:\\WOR~");
  EXPECT_EQ(FitCut("AB", 1), "~");
  EXPECT_EQ(FitCut("", 1), "");
}

}  // namespace
}  // namespace twin
